// SPDX-License-Identifier: MIT
#include "runtime/units/combo_box_popup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace runtime::units {
namespace {

// Shows a list of text rows and lets one be picked by mouse or keyboard, either embedded or
// dropped below a field in a popup window. ComboList draws the rows itself and keeps its scroll
// position in a GtkAdjustment, so wheel, keys and scroll bar meet there. ComboPopup wraps one
// list, builds its window at the first Open and holds pointer and GTK grabs until Finish, where
// every way of closing ends. Keys arriving at the popup go to the field's toplevel and are
// expected back through HandleKey. This pointer names the popup opened last and still open.
ComboPopup* dropped = nullptr;

// Rows the wheel moves per step, as the Windows default.
constexpr int kWheelRows = 3;

void DrawBorder(cairo_t* cr, int width, int height) {
  cairo_set_source_rgb(cr, 100 / 255.0, 100 / 255.0, 100 / 255.0);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
  cairo_stroke(cr);
}

}  // namespace

// Steps run from 1 to count, so the item at `after` is tried last: with 4 items and `after` 2 the
// order is 3, 0, 1, 2. A negative `after` starts at item 0. An empty list skips the loop, so the
// modulo never sees zero.
int FindByFirstCharacter(const std::vector<std::string>& items, int after, gunichar c) {
  const int count = static_cast<int>(items.size());
  gunichar wanted = g_unichar_tolower(c);
  for (int step = 1; step <= count; ++step) {
    int index = ((after < 0 ? -1 : after) + step) % count;
    const std::string& text = items[static_cast<size_t>(index)];
    if (!text.empty() && g_unichar_tolower(g_utf8_get_char_validated(text.c_str(), -1)) == wanted) return index;
  }
  return -1;
}

// Measures a sample text rather than font metrics, so fallback fonts count. The result is at least
// 1 because row heights are used as divisors.
int NormalRowHeight(GtkWidget* widget, const PangoFontDescription* font) {
  // Latin and CJK both, so a taller fallback face for the Chinese items is counted.
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, "Ag\u6c49");
  if (font != nullptr) pango_layout_set_font_description(layout, font);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return std::max(height, 1);
}

int FindByPrefix(const std::vector<std::string>& items, const std::string& prefix) {
  if (prefix.empty()) return -1;
  gchar* wanted = g_utf8_casefold(prefix.c_str(), -1);
  // The length is taken after folding, since case folding can change the number of bytes. An item
  // shorter than the prefix differs at its terminating zero and does not match.
  const size_t length = std::strlen(wanted);
  int found = -1;
  for (size_t i = 0; i < items.size() && found < 0; ++i) {
    gchar* text = g_utf8_casefold(items[i].c_str(), -1);
    if (std::strncmp(text, wanted, length) == 0) found = static_cast<int>(i);
    g_free(text);
  }
  g_free(wanted);
  return found;
}

// --- the rows ---

struct ComboList::Signals {
  // TRUE ends the draw signal here; the rows are painted completely by ComboList::Draw.
  static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data) {
    static_cast<ComboList*>(data)->Draw(cr);
    return TRUE;
  }
  static gboolean FrameDrawn(GtkWidget* frame, cairo_t* cr, gpointer) {
    DrawBorder(cr, gtk_widget_get_allocated_width(frame), gtk_widget_get_allocated_height(frame));
    return FALSE;
  }
  // Presses on the rows are swallowed so that they do not travel up to the popup window's own
  // press handler. The choice is made on release.
  static gboolean Press(GtkWidget*, GdkEventButton*, gpointer) { return TRUE; }
  static gboolean Release(GtkWidget* rows, GdkEventButton* event, gpointer data) {
    auto* list = static_cast<ComboList*>(data);
    // Only x is tested here; RowAt turns a y above the rows or below the last item into -1.
    if (event->button != 1 || event->x < 0 || event->x >= gtk_widget_get_allocated_width(rows)) return TRUE;
    int row = list->RowAt(event->y);
    if (row >= 0 && list->clicked) list->clicked(row);
    return TRUE;
  }
  static gboolean Motion(GtkWidget* rows, GdkEventMotion* event, gpointer data) {
    auto* list = static_cast<ComboList*>(data);
    if (!list->hoverHighlights || event->x < 0 || event->x >= gtk_widget_get_allocated_width(rows)) return FALSE;
    int row = list->RowAt(event->y);
    // Sets the field directly instead of calling Highlight, which would scroll: a row half visible
    // at the bottom would otherwise jump up under the pointer. Redrawing waits for a change of
    // row.
    if (row >= 0 && row != list->highlighted_) {
      list->highlighted_ = row;
      gtk_widget_queue_draw(rows);
    }
    return TRUE;
  }
  static gboolean Scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    static_cast<ComboList*>(data)->Wheel(*event);
    // TRUE even when no whole step came of it. If the event went on to the popup window, its
    // scroll handler would feed the same delta to Wheel again.
    return TRUE;
  }
  static void Scrolled(GtkAdjustment*, gpointer data) { gtk_widget_queue_draw(static_cast<ComboList*>(data)->rows_); }
};

ComboList::ComboList() {
  frame_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  // Sinking the floating reference makes the list an owner of the frame, so it survives being
  // taken out of a container.
  g_object_ref_sink(frame_);
  gtk_container_set_border_width(GTK_CONTAINER(frame_), 1);
  rows_ = gtk_drawing_area_new();
  gtk_widget_set_hexpand(rows_, TRUE);
  gtk_widget_add_events(rows_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                   GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  adjustment_ = gtk_adjustment_new(0, 0, 1, 1, 1, 1);
  g_object_ref_sink(adjustment_);
  scrollbar_ = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, adjustment_);
  gtk_box_pack_start(GTK_BOX(frame_), rows_, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(frame_), scrollbar_, FALSE, FALSE, 0);
  gtk_widget_show(rows_);
  gtk_widget_show(frame_);

  g_signal_connect(rows_, "draw", G_CALLBACK(Signals::Draw), this);
  g_signal_connect(rows_, "button-press-event", G_CALLBACK(Signals::Press), this);
  g_signal_connect(rows_, "button-release-event", G_CALLBACK(Signals::Release), this);
  g_signal_connect(rows_, "motion-notify-event", G_CALLBACK(Signals::Motion), this);
  g_signal_connect(rows_, "scroll-event", G_CALLBACK(Signals::Scroll), this);
  // Connected after the default handler, so the border is painted once the children have been
  // drawn.
  g_signal_connect_after(frame_, "draw", G_CALLBACK(Signals::FrameDrawn), this);
  g_signal_connect(adjustment_, "value-changed", G_CALLBACK(Signals::Scrolled), this);
}

// Handlers go first, since tearing down the widgets can still emit signals that carry this object.
// The frame then leaves its parent and is destroyed with its children, and the list's own
// references are dropped last.
ComboList::~ComboList() {
  g_signal_handlers_disconnect_by_data(rows_, this);
  g_signal_handlers_disconnect_by_data(frame_, this);
  g_signal_handlers_disconnect_by_data(adjustment_, this);
  if (GtkWidget* parent = gtk_widget_get_parent(frame_)) gtk_container_remove(GTK_CONTAINER(parent), frame_);
  gtk_widget_destroy(frame_);
  g_object_unref(frame_);
  g_object_unref(adjustment_);
}

// Replaces the contents and resets highlight, scroll position and leftover wheel movement, so a
// caller highlights afterwards. Row height is kept at 1 or more because VisibleRows and RowAt
// divide by it.
void ComboList::Set(std::vector<std::string> items, const ComboListLook& look, int height) {
  items_ = std::move(items);
  look_ = look;
  look_.rowHeight = std::max(look_.rowHeight, 1);
  inner_height_ = std::max(height - 2, 1);
  highlighted_ = -1;
  smooth_scroll_ = 0;
  const int count = static_cast<int>(items_.size());
  // With height 100 and rows of 16 the inner height is 98: 6 items need 96 and show no bar, 7 need
  // 112 and do.
  gtk_widget_set_visible(scrollbar_, count * look_.rowHeight > inner_height_);
  const int page = VisibleRows();
  // The adjustment counts rows, not pixels. Its largest value is upper minus page, so 7 items with
  // a page of 6 can scroll down by 1; taking the larger of count and page keeps that from going
  // negative for short lists.
  gtk_adjustment_configure(adjustment_, 0, 0, std::max(count, page), 1, std::max(page - 1, 1), page);
  gtk_widget_queue_draw(rows_);
}

// Depends on Set having run, since that decides whether the scroll bar is visible. A widest text
// of 80 and a bar of 14 give 80 + 6 + 14 + 2 = 102: the 6 is room around the text, which Draw
// starts at x 2, and the last 2 the border.
int ComboList::NaturalWidth() const {
  int widest = 0;
  PangoLayout* layout = gtk_widget_create_pango_layout(rows_, nullptr);
  if (look_.font != nullptr) pango_layout_set_font_description(layout, look_.font);
  for (const auto& item : items_) {
    int width = 0, height = 0;
    pango_layout_set_text(layout, item.c_str(), -1);
    pango_layout_get_pixel_size(layout, &width, &height);
    widest = std::max(widest, width);
  }
  g_object_unref(layout);
  int bar = 0;
  if (gtk_widget_get_visible(scrollbar_)) gtk_widget_get_preferred_width(scrollbar_, &bar, nullptr);
  return widest + 6 + bar + 2;
}

// Dragging the scroll bar can leave a fraction in the adjustment; rounding keeps drawing and hit
// testing on the same whole row, so 3.6 means row 4 for both.
int ComboList::TopRow() const { return static_cast<int>(std::lround(gtk_adjustment_get_value(adjustment_))); }

// Counts rows that fit whole, but at least one even when a single row is taller than the list.
int ComboList::VisibleRows() const { return std::max(1, inner_height_ / look_.rowHeight); }

int ComboList::RowAt(double y) const {
  // Needed before the cast, which would truncate -0.5 to 0 and report the top row.
  if (y < 0) return -1;
  int row = TopRow() + static_cast<int>(y) / look_.rowHeight;
  return row < static_cast<int>(items_.size()) ? row : -1;
}

// Clamps past the end but treats a negative row as no highlight, so callers moving up must stop at
// 0 themselves. Scrolling is the least that shows the row: with top 2 and a page of 6, row 9 moves
// the top to 9 - 6 + 1 = 4.
void ComboList::Highlight(int row) {
  const int count = static_cast<int>(items_.size());
  if (row < 0 || count == 0) {
    highlighted_ = -1;
    gtk_widget_queue_draw(rows_);
    return;
  }
  highlighted_ = std::min(row, count - 1);
  const int page = VisibleRows();
  int top = TopRow();
  if (highlighted_ < top) top = highlighted_;
  if (highlighted_ >= top + page) top = highlighted_ - page + 1;
  gtk_adjustment_set_value(adjustment_, top);
  // Still needed after setting the adjustment, which signals nothing when the top row stays the
  // same.
  gtk_widget_queue_draw(rows_);
}

// GTK clamps the value between lower and upper minus page, so overshooting either end is harmless.
void ComboList::ScrollBy(int rows) { gtk_adjustment_set_value(adjustment_, TopRow() + rows); }

bool ComboList::Wheel(const GdkEventScroll& event) {
  int steps = 0;
  if (event.direction == GDK_SCROLL_UP) steps = -1;
  if (event.direction == GDK_SCROLL_DOWN) steps = 1;
  if (event.direction == GDK_SCROLL_SMOOTH) {
    // Smooth scrolling sends fractions of a step, so they are summed and the whole part is used
    // up: three deltas of 0.4 make 1.2, which gives one step and leaves 0.2. Truncating towards
    // zero treats both directions alike.
    smooth_scroll_ += event.delta_y;
    steps = static_cast<int>(std::trunc(smooth_scroll_));
    smooth_scroll_ -= steps;
  }
  if (steps == 0) return false;
  ScrollBy(steps * kWheelRows);
  return true;
}

// Returns whether the key was used. Without `letters`, Left, Right, Home, End and characters are
// refused, leaving them to a field that edits text. With nothing highlighted, the arrow keys start
// at row 0.
bool ComboList::MoveKey(const GdkEventKey& event, bool letters) {
  const int from = highlighted_;
  // One row less than a page, so a row of the previous page stays in view as a landmark.
  const int page = std::max(VisibleRows() - 1, 1);
  switch (event.keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      if (!letters) return false;
      [[fallthrough]];
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      Highlight(from < 0 ? 0 : std::max(from - 1, 0));
      return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      if (!letters) return false;
      [[fallthrough]];
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      // No upper check is needed, because Highlight clamps to the last row.
      Highlight(from < 0 ? 0 : from + 1);
      return true;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      if (!letters) return false;
      Highlight(0);
      return true;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      if (!letters) return false;
      Highlight(static_cast<int>(items_.size()) - 1);
      return true;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      Highlight(std::max(std::max(from, 0) - page, 0));
      return true;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      Highlight(std::max(from, 0) + page);
      return true;
    default:
      break;
  }
  // Control and Alt combinations are left alone so that shortcuts are not taken for typed letters.
  if (!letters || (event.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) return false;
  gunichar c = gdk_keyval_to_unicode(event.keyval);
  if (c == 0 || !g_unichar_isprint(c)) return false;
  // Searching from after the highlight lets the same letter, typed again, walk through all items
  // that begin with it. The key counts as used even when nothing matches.
  int found = FindByFirstCharacter(items_, highlighted_, c);
  if (found >= 0) Highlight(found);
  return true;
}

void ComboList::Draw(cairo_t* cr) {
  const int width = gtk_widget_get_allocated_width(rows_);
  const int height = gtk_widget_get_allocated_height(rows_);
  const int row_height = look_.rowHeight;
  gdk_cairo_set_source_rgba(cr, &look_.back);
  cairo_paint(cr);
  PangoLayout* layout = gtk_widget_create_pango_layout(rows_, nullptr);
  if (look_.font != nullptr) pango_layout_set_font_description(layout, look_.font);
  const int top = TopRow();
  for (int row = top; row < static_cast<int>(items_.size()); ++row) {
    const int y = (row - top) * row_height;
    // Stops at the first row wholly below the area; a row cut by the lower edge is still drawn.
    if (y >= height) break;
    const bool lit = row == highlighted_;
    cairo_save(cr);
    cairo_rectangle(cr, 0, y, width, row_height);
    // Keeps long text and tall glyphs inside their own row. The matching restore lifts the clip
    // before the next row.
    cairo_clip(cr);
    if (lit) {
      gdk_cairo_set_source_rgba(cr, &kHighlight);
      cairo_paint(cr);
    }
    pango_layout_set_text(layout, items_[static_cast<size_t>(row)].c_str(), -1);
    int text_width = 0, text_height = 0;
    pango_layout_get_pixel_size(layout, &text_width, &text_height);
    cairo_move_to(cr, 2, y + (row_height - text_height) / 2);
    gdk_cairo_set_source_rgba(cr, lit ? &kHighlightText : &look_.text);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
  }
  g_object_unref(layout);
}

// --- the dropped list ---

struct ComboPopup::Signals {
  // Presses reaching the window itself: its border, or anywhere else while the pointer is taken.
  static gboolean Press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* popup = static_cast<ComboPopup*>(data);
    // A double click's second press already closed the list; its double-click event follows.
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    // Root coordinates are compared because the grab can deliver presses made outside the popup. A
    // press on its border lies inside and leaves the list open.
    if (popup->open_ && !popup->Contains(event->x_root, event->y_root)) popup->Close();
    return TRUE;
  }
  static gboolean Release(GtkWidget*, GdkEventButton*, gpointer) { return TRUE; }
  static gboolean Scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    static_cast<ComboPopup*>(data)->list_.Wheel(*event);
    return TRUE;
  }
  // Keys come here while the list holds the grab; the field's window handles them as ever (its
  // focused field hands them back to HandleKey), so the window's key events still happen.
  static gboolean Key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* popup = static_cast<ComboPopup*>(data);
    if (!popup->open_ || popup->field_ == nullptr) return TRUE;
    // The toplevel is kept in a local since handling the key may close the list, and Finish clears
    // field_. Nothing of the popup is read after the event has been passed on.
    GtkWidget* toplevel = gtk_widget_get_toplevel(popup->field_);
    if (GTK_IS_WINDOW(toplevel) && gtk_widget_get_realized(toplevel)) {
      gtk_widget_event(toplevel, reinterpret_cast<GdkEvent*>(event));
    }
    return TRUE;
  }
  // Once the grab is lost, presses elsewhere may no longer arrive to close the list, so it closes
  // now.
  static gboolean GrabBroken(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<ComboPopup*>(data)->Close();
    return FALSE;
  }
  static void FieldGone(GtkWidget*, gpointer data) { static_cast<ComboPopup*>(data)->Close(); }
  static gboolean FocusLost(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<ComboPopup*>(data)->Close();
    // FALSE lets the field's window go on with its own focus handling.
    return FALSE;
  }
};

ComboPopup::ComboPopup(std::function<void(int)> closed) : closed_(std::move(closed)) {
  list_.clicked = [this](int row) {
    if (open_) Finish(row);
  };
}

ComboPopup::~ComboPopup() {
  // Cleared before Finish so that destruction does not call back into the owner.
  closed_ = nullptr;
  Finish(-1);
  if (window_ != nullptr) {
    // The list's widgets must leave the window before it is destroyed. list_ is destructed after
    // this body and still disconnects handlers from them.
    gtk_container_remove(GTK_CONTAINER(window_), list_.widget());
    gtk_widget_destroy(window_);
  }
}

ComboPopup* ComboPopup::Dropped() { return dropped; }

void ComboPopup::Build() {
  window_ = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_COMBO);
  gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                     GDK_SMOOTH_SCROLL_MASK | GDK_POINTER_MOTION_MASK);
  gtk_container_add(GTK_CONTAINER(window_), list_.widget());
  g_signal_connect(window_, "button-press-event", G_CALLBACK(Signals::Press), this);
  g_signal_connect(window_, "button-release-event", G_CALLBACK(Signals::Release), this);
  g_signal_connect(window_, "scroll-event", G_CALLBACK(Signals::Scroll), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(Signals::Key), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(Signals::Key), this);
  g_signal_connect(window_, "grab-broken-event", G_CALLBACK(Signals::GrabBroken), this);
}

// Records the handler id so that Finish can disconnect it; the watched widgets may outlive the
// open list.
void ComboPopup::Watch(gpointer instance, const char* signal, GCallback handler) {
  watches_.emplace_back(instance, g_signal_connect(instance, signal, handler, this));
}

void ComboPopup::Open(GtkWidget* field, std::vector<std::string> items, int current, const ComboListLook& look,
                      int height) {
  GdkWindow* field_window = gtk_widget_get_window(field);
  // When already open, or when the field is not on screen, nothing changes and the closed callback
  // is not called.
  if (open_ || field_window == nullptr || !gtk_widget_get_mapped(field)) return;
  if (window_ == nullptr) Build();
  field_ = field;
  // Leaves room for at least one row and the two border lines, so rows of 16 give 18 or more.
  height = std::max(height, look.rowHeight + 2);
  // Set comes before Highlight, which it would reset, and before NaturalWidth, which measures the
  // new items.
  list_.Set(std::move(items), look, height);
  list_.Highlight(current);

  GtkWidget* toplevel = gtk_widget_get_toplevel(field);
  if (GTK_IS_WINDOW(toplevel)) {
    gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(toplevel));
    // In the field's window group, so the grab below takes that window's events.
    gtk_window_group_add_window(gtk_window_get_group(GTK_WINDOW(toplevel)), GTK_WINDOW(window_));
  }
  gtk_window_set_screen(GTK_WINDOW(window_), gtk_widget_get_screen(field));

  // The field's width, or the longest item's; below the field, or above it when the screen
  // has no room below.
  const int field_height = gtk_widget_get_allocated_height(field);
  const int width = std::max(gtk_widget_get_allocated_width(field), list_.NaturalWidth());
  int x = 0, y = 0;
  gdk_window_get_origin(field_window, &x, &y);
  // Stands in when no monitor is found: this area fits the list exactly, so the placement below
  // leaves it directly under the field.
  GdkRectangle area{x, y + field_height, width, height};
  if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(field), field_window)) {
    gdk_monitor_get_workarea(monitor, &area);
  }
  int top = y + field_height;
  // Moves above when the list overflows below and also fits above. With a work area from 0 to
  // 1080, a field at 1000 of height 24 and a list of 100, the bottom would be 1124, so top becomes
  // 900. If neither side has room it stays below.
  if (top + height > area.y + area.height && y - height >= area.y) top = y - height;
  // Shifts left to keep the right edge inside: x 1850 and width 200 in a 1920 wide area give 1720.
  // For a list wider than the area, the left edge wins.
  int left = std::max(std::min(x, area.x + area.width - width), area.x);

  gtk_widget_set_size_request(window_, width, height);
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  gtk_window_move(GTK_WINDOW(window_), left, top);
  // Shown before grabbing, because a seat grab needs a viewable window.
  gtk_widget_show(window_);

  // The pointer belongs to the list until it closes: a press anywhere else closes it.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(field));
  GdkEvent* trigger = gtk_get_current_event();
  if (gdk_seat_grab(seat, gtk_widget_get_window(window_), GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, trigger,
                    nullptr, nullptr) == GDK_GRAB_SUCCESS) {
    // Remembered only on success, so Finish does not release a grab that was not obtained. The
    // list opens either way.
    grabbed_seat_ = seat;
  }
  if (trigger != nullptr) gdk_event_free(trigger);
  gtk_grab_add(window_);
  open_ = true;
  dropped = this;

  Watch(field, "unmap", G_CALLBACK(Signals::FieldGone));
  if (GTK_IS_WINDOW(toplevel)) Watch(toplevel, "focus-out-event", G_CALLBACK(Signals::FocusLost));
}

// Safe to reach twice: open_ is cleared first, so signals raised while ungrabbing or hiding find
// the list closed and return.
void ComboPopup::Finish(int chosen) {
  if (!open_) return;
  open_ = false;
  // Another popup may have opened and taken the pointer since, in which case it is left alone.
  if (dropped == this) dropped = nullptr;
  for (const auto& [instance, handler] : watches_) g_signal_handler_disconnect(instance, handler);
  watches_.clear();
  gtk_grab_remove(window_);
  if (grabbed_seat_ != nullptr) gdk_seat_ungrab(grabbed_seat_);
  grabbed_seat_ = nullptr;
  gtk_widget_hide(window_);
  field_ = nullptr;
  // Runs last, when grabs, watches and field_ are already cleared, so the callback sees a closed
  // list and can open it again.
  if (closed_) closed_(chosen);
}

bool ComboPopup::Contains(double x_root, double y_root) const {
  GdkWindow* window = gtk_widget_get_window(window_);
  if (window == nullptr) return false;
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  return x_root >= x && x_root < x + gtk_widget_get_allocated_width(window_) && y_root >= y &&
         y_root < y + gtk_widget_get_allocated_height(window_);
}

// Closing keys are handled before the list's navigation keys. With no row highlighted, Enter or F4
// passes -1, the same as closing without a choice.
bool ComboPopup::HandleKey(const GdkEventKey& event, bool letters) {
  if (!open_) return false;
  const bool alt = (event.state & GDK_MOD1_MASK) != 0;
  switch (event.keyval) {
    case GDK_KEY_Escape:
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      Close();
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_F4:
      Finish(list_.Highlighted());
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      // Alt with an arrow accepts the highlighted row; a plain arrow falls through to MoveKey.
      if (alt) {
        Finish(list_.Highlighted());
        return true;
      }
      break;
    default:
      break;
  }
  if (list_.MoveKey(event, letters)) return true;
  // A list that cannot be typed into keeps every key while it is open.
  return letters;
}

}  // namespace runtime::units
