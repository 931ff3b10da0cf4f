// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The list of a combo box: the rows (ComboList), shown below the field in a popup window that
// holds the pointer while it is open (ComboPopup), as the Windows drop-down list does, or
// always, inside the unit, for the simple style.
namespace runtime::units {

// The highlight of the current item, as the Windows list paints it.
inline constexpr GdkRGBA kHighlight{0 / 255.0, 120 / 255.0, 215 / 255.0, 1.0};
inline constexpr GdkRGBA kHighlightText{1, 1, 1, 1};

struct ComboListLook {
  const PangoFontDescription* font = nullptr;  // nullptr: the widget's, the system's font
  GdkRGBA text{0, 0, 0, 1};
  GdkRGBA back{1, 1, 1, 1};
  int rowHeight = 16;
};

// The height of one line of `font` (nullptr: the widget's) as the list lays it out.
int NormalRowHeight(GtkWidget* widget, const PangoFontDescription* font);

// The first item after `after` (wrapping round) whose text starts with `c`, ignoring case;
// -1 when there is none.
int FindByFirstCharacter(const std::vector<std::string>& items, int after, gunichar c);
// The first item starting with `prefix`, ignoring case; -1 when there is none or it is empty.
int FindByPrefix(const std::vector<std::string>& items, const std::string& prefix);

// Rows of UTF-8 items in a thin border, with a scroll bar when they do not all fit.
class ComboList {
 public:
  ComboList();
  ~ComboList();
  ComboList(const ComboList&) = delete;
  ComboList& operator=(const ComboList&) = delete;

  GtkWidget* widget() const { return frame_; }
  GtkWidget* rows() const { return rows_; }

  // `height` is the whole list's, its border included.
  void Set(std::vector<std::string> items, const ComboListLook& look, int height);
  const std::vector<std::string>& items() const { return items_; }
  // The width that shows the longest item whole, the border and scroll bar included.
  int NaturalWidth() const;

  // Highlights the row (clamped to the list; -1 for none) and scrolls it into view.
  void Highlight(int row);
  int Highlighted() const { return highlighted_; }
  int RowHeight() const { return look_.rowHeight; }
  int TopRow() const;
  int VisibleRows() const;
  int RowAt(double y) const;  // y in the rows' coordinates; -1 below the last item
  void ScrollBy(int rows);
  // A wheel event: true when it moved the list.
  bool Wheel(const GdkEventScroll& event);
  // The navigation keys of a list: arrows, Home, End, pages, a first letter when `letters`.
  bool MoveKey(const GdkEventKey& event, bool letters);

  // A left button released over a row.
  std::function<void(int row)> clicked;
  // Whether the pointer's row is highlighted as it moves, as in the dropped list.
  bool hoverHighlights = true;

 private:
  void Draw(cairo_t* cr);
  struct Signals;

  GtkWidget* frame_ = nullptr;
  GtkWidget* rows_ = nullptr;
  GtkWidget* scrollbar_ = nullptr;
  GtkAdjustment* adjustment_ = nullptr;
  std::vector<std::string> items_;
  ComboListLook look_;
  int highlighted_ = -1;
  int inner_height_ = 1;
  double smooth_scroll_ = 0;
};

class ComboPopup {
 public:
  // Told once whenever the list closes: the chosen item, or -1 when it closed without a choice.
  explicit ComboPopup(std::function<void(int chosen)> closed);
  ~ComboPopup();
  ComboPopup(const ComboPopup&) = delete;
  ComboPopup& operator=(const ComboPopup&) = delete;

  // Drops the list for `field` (a realized widget with a window of its own). Items are UTF-8;
  // `current` is highlighted; `height` is the list's whole height, its border included.
  void Open(GtkWidget* field, std::vector<std::string> items, int current, const ComboListLook& look, int height);
  // Closes without a choice.
  void Close() { Finish(-1); }
  bool IsOpen() const { return open_; }

  // A key while the list is open (the field forwards its keys here); true when it was used.
  // `letters`: a typed letter finds an item (a list that cannot be typed into).
  bool HandleKey(const GdkEventKey& event, bool letters = true);
  void Highlight(int row) { list_.Highlight(row); }

  // What the list shows, for whoever needs to look at it.
  GtkWidget* window() const { return window_; }
  int RowHeight() const { return list_.RowHeight(); }
  int Highlighted() const { return list_.Highlighted(); }
  int TopRow() const { return list_.TopRow(); }
  int VisibleRows() const { return list_.VisibleRows(); }
  // The list that is dropped now, if any: only one can hold the pointer at a time.
  static ComboPopup* Dropped();

 private:
  void Build();
  void Finish(int chosen);
  bool Contains(double x_root, double y_root) const;
  void Watch(gpointer instance, const char* signal, GCallback handler);

  struct Signals;

  std::function<void(int)> closed_;
  ComboList list_;
  GtkWidget* window_ = nullptr;
  GtkWidget* field_ = nullptr;
  std::vector<std::pair<gpointer, gulong>> watches_;  // on the field and its window while open
  GdkSeat* grabbed_seat_ = nullptr;
  bool open_ = false;
};

}  // namespace runtime::units
