// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TypedValue.h"
#include "runtime/core/template_model.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit.h"

// What the unit types that paint their own box share: captions, pictures, edges and
// painted settings.
namespace runtime::units {

// The system's button face, the automatic background of labels and picture boxes.
inline constexpr GdkRGBA kButtonFace{240 / 255.0, 240 / 255.0, 240 / 255.0, 1.0};
inline constexpr GdkRGBA kBlack{0, 0, 0, 1};

enum class TextEffect : int32_t { None = 0, Raised = 1, Sunken = 2, Shadow = 3, Outline = 4 };

// A unit type that paints its box; its settings change only what is painted.
class DrawnUnit : public Unit {
 public:
  using Unit::Unit;
  void Repaint() { Redraw(); }
};

// An integer setting kept in a member: written values take effect on the next paint.
template <typename T, int32_t T::*Field>
constexpr Unit::PropertyEntry PaintedInteger(platform::Property number);
// The same for a logical setting.
template <typename T, int32_t T::*Field>
constexpr Unit::PropertyEntry PaintedLogical(platform::Property number);

// A plain-text caption. Its layout is made once per text, font and wrapping and only placed
// on each paint, so moving or resizing a one-line caption costs no layout.
class CaptionText {
 public:
  struct Style {
    uint32_t colour = platform::kAutomaticColour;
    GdkRGBA automatic = kBlack;
    int32_t effect = 0;
    int32_t horizontal = 0;  // 0 left, 1 centred, 2 right
    int32_t vertical = 0;    // 0 top, 1 centred, 2 bottom
    bool wrap = false;
  };

  CaptionText() = default;
  ~CaptionText();
  CaptionText(const CaptionText&) = delete;
  CaptionText& operator=(const CaptionText&) = delete;

  // False when the text is what it was already.
  bool SetText(std::string_view gbk);
  const std::string& text() const { return gbk_; }
  // The template's font; nullptr keeps the widget's (the system's user-interface font).
  void SetFont(const Font* font);

  // Paints the caption into the rectangle, clipped to it.
  void Draw(cairo_t* cr, GtkWidget* widget, const GdkRectangle& area, const Style& style);

  // The layout the caption was last painted with; nullptr before the first paint.
  PangoLayout* layout() const { return layout_; }

 private:
  void Prepare(GtkWidget* widget, int width, const Style& style);

  std::string gbk_;
  PangoFontDescription* font_ = nullptr;
  PangoLayout* layout_ = nullptr;
  bool text_stale_ = true;
  bool font_stale_ = true;
  int laid_width_ = -1;  // -1: one line
  int laid_alignment_ = -1;
};

// Unit types showing a caption offer it here, so its layout can be inspected.
class ShowsCaption {
 public:
  virtual const CaptionText& caption() const = 0;

 protected:
  ~ShowsCaption() = default;
};

// A picture setting: the file as given, and its decoded surface (nullptr when there is no
// picture or it cannot be decoded).
class DrawnPicture {
 public:
  DrawnPicture() = default;
  ~DrawnPicture();
  DrawnPicture(const DrawnPicture&) = delete;
  DrawnPicture& operator=(const DrawnPicture&) = delete;

  void Load(const PictureData* picture);
  // A byte set replaces the picture; an absent or empty one removes it. False for a non-byte-set.
  bool Write(const platform::TypedValue& value);
  // The file as a new byte set, absent when there is none.
  platform::TypedValue Read() const;

  bool present() const { return bytes_ && !bytes_->empty(); }
  cairo_surface_t* surface() const { return surface_; }
  int width() const;
  int height() const;
  // Bumped on every change, so derived surfaces know when to be remade.
  uint32_t generation() const { return generation_; }

 private:
  void Reset();

  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  cairo_surface_t* surface_ = nullptr;
  uint32_t generation_ = 0;
};

// A new ARGB32 surface of the picture laid over black, with the pixels of `key` (a COLORREF)
// left fully transparent. nullptr for no picture.
cairo_surface_t* KeyedOverBlack(cairo_surface_t* picture, uint32_t key);

// Frame styles shared by labels and picture boxes.
enum class Edge { None, Sunken, Raised, Single };
// Paints the frame along the rectangle's inside; returns its width.
int DrawEdge(cairo_t* cr, const GdkRectangle& area, Edge edge);
int EdgeWidth(Edge edge);

// --- template definitions ---

template <typename T, int32_t T::*Field>
constexpr Unit::PropertyEntry PaintedInteger(platform::Property number) {
  struct Thunks {
    static platform::TypedValue Read(Unit& unit) {
      return platform::TypedValue::Integer(static_cast<T&>(unit).*Field);
    }
    static bool Write(Unit& unit, const platform::TypedValue& value) {
      auto number = IntegerOf(value);
      if (!number) return false;
      auto& self = static_cast<T&>(unit);
      if (self.*Field != *number) {
        self.*Field = *number;
        self.Repaint();
      }
      return true;
    }
  };
  return {number, &Thunks::Read, &Thunks::Write};
}

template <typename T, int32_t T::*Field>
constexpr Unit::PropertyEntry PaintedLogical(platform::Property number) {
  struct Thunks {
    static platform::TypedValue Read(Unit& unit) {
      return platform::TypedValue::Logical((static_cast<T&>(unit).*Field) != 0);
    }
    static bool Write(Unit& unit, const platform::TypedValue& value) {
      auto number = IntegerOf(value);
      if (!number) return false;
      auto& self = static_cast<T&>(unit);
      int32_t logical = *number != 0 ? 1 : 0;
      if (self.*Field != logical) {
        self.*Field = logical;
        self.Repaint();
      }
      return true;
    }
  };
  return {number, &Thunks::Read, &Thunks::Write};
}

}  // namespace runtime::units
