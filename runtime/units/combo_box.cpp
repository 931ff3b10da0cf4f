// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Commands.h"
#include "platform/Events.h"
#include "platform/Properties.h"
#include "runtime/core/registry.h"
#include "runtime/core/values.h"
#include "runtime/units/combo_box_popup.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit.h"
#include "runtime/units/unit_box.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

using platform::TypedValue;
namespace p = platform::property::combo_box;

// The template is read by plain integer, so each property number is cast once here.
constexpr int32_t N(platform::Property property) { return static_cast<int32_t>(property); }

// The field and its dropped list together are at least this high, as the list's own height
// setting below it counts as this.
constexpr int kDroppedHeight = 160;
// The widest the arrow gets; ArrowWidth() narrows it in a small box.
constexpr int kArrowWidth = 13;

constexpr GdkRGBA kBlack{0, 0, 0, 1};
constexpr GdkRGBA kWhite{1, 1, 1, 1};
constexpr GdkRGBA kBorder{122 / 255.0, 122 / 255.0, 122 / 255.0, 1};
constexpr GdkRGBA kDisabledBack{240 / 255.0, 240 / 255.0, 240 / 255.0, 1};
constexpr GdkRGBA kDisabledText{109 / 255.0, 109 / 255.0, 109 / 255.0, 1};

// These values come straight from the template and are handed back by ReadStyle, so they must not
// be renumbered. The constructor turns any other number into kDropDownList.
enum Style : int32_t { kDropDown = 0, kSimple = 1, kDropDownList = 2 };

// The reverse of Split: "\r\n" goes between items and not after the last, so two items "a" and ""
// give "a\r\n", which splits back into the same two. A list of one empty item and an empty list
// both give the empty text, which reads back as no items.
std::string Join(const std::vector<std::string>& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += lines[i];
  }
  return joined;
}

// Every "\r\n" separates two items; the empty text holds none.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find("\r\n", start);
    // The rest after the last separator is an item even when it is empty: "a\r\n" finds an end at
    // 1, moves start to 3 and then adds "" as the second item.
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
}

// The font as the Windows LOGFONTA record the property hands out: five longs, eight bytes,
// a 32-byte face name.
constexpr size_t kLogFontSize = 60;

// Lays the record out by hand: the longs fill bytes 0 to 19, the eight flags bytes 20 to 27 and
// the face name bytes 28 to 59. FontFromLogFont reads the same offsets, so the two must change
// together.
std::vector<uint8_t> LogFontBytes(const Font& font) {
  std::vector<uint8_t> bytes(kLogFontSize, 0);
  const int32_t longs[] = {font.height, font.width, font.escapement, font.orientation, font.weight};
  std::memcpy(bytes.data(), longs, sizeof longs);
  const int32_t flags[] = {font.italic,     font.underline,     font.strikeOut, font.charSet,
                           font.outPrecision, font.clipPrecision, font.quality,   font.pitchAndFamily};
  for (size_t i = 0; i < 8; ++i) bytes[20 + i] = static_cast<uint8_t>(flags[i]);
  // At most 31 bytes are copied into the zero-filled record, so byte 59 stays zero and the name is
  // terminated however long it is.
  std::memcpy(bytes.data() + 28, font.faceName.data(), std::min<size_t>(font.faceName.size(), 31));
  return bytes;
}

// The caller must have checked that at least kLogFontSize bytes are there, as WriteFont does;
// nothing is checked here.
Font FontFromLogFont(const uint8_t* bytes) {
  Font font;
  int32_t longs[5];
  // Copied rather than read through an int32_t pointer, as the bytes need not be aligned for one.
  std::memcpy(longs, bytes, sizeof longs);
  font.height = longs[0];
  font.width = longs[1];
  font.escapement = longs[2];
  font.orientation = longs[3];
  font.weight = longs[4];
  font.italic = bytes[20] != 0;
  font.underline = bytes[21] != 0;
  font.strikeOut = bytes[22] != 0;
  font.charSet = bytes[23];
  font.outPrecision = bytes[24];
  font.clipPrecision = bytes[25];
  font.quality = bytes[26];
  font.pitchAndFamily = bytes[27];
  const char* face = reinterpret_cast<const char*>(bytes + 28);
  // The length stops at 32, so a name that fills its whole field without a terminator does not
  // read past the record.
  font.faceName.assign(face, strnlen(face, 32));
  return font;
}

// CSS for the editable field: the unit paints the frame and the arrow; the entry only its text.
std::string EntryCss(const GdkRGBA& text, int right) {
  char css[512];
  std::snprintf(css, sizeof css,
                "entry { min-height: 0; min-width: 0; margin: 0; padding: 0 %dpx 0 2px; border-width: 0;"
                " border-style: none; border-radius: 0; box-shadow: none; background-image: none;"
                " background-color: transparent; color: rgb(%d,%d,%d); }"
                " entry:disabled { color: rgb(109,109,109); }",
                right, static_cast<int>(text.red * 255), static_cast<int>(text.green * 255),
                static_cast<int>(text.blue * 255));
  return css;
}

// Shows one item of a list in three styles. The two editable styles hold a GtkEntry and the plain
// list paints its selected item itself; the simple style keeps its list always in view, while the
// others open popup_. User input from keys, wheel, popup and simple list ends in Choose, which
// updates selection, field and list and queues the event; property writes go through Select or set
// the members directly and raise none. selection_ is -1 or a valid index into items_, and much of
// the code indexes with it unchecked, so whatever changes items_ must also settle selection_.
class ComboBoxUnit final : public Unit {
 public:
  ComboBoxUnit(Form& form, const UnitTemplate& spec)
      : Unit(form, spec), popup_([this](int chosen) { ListClosed(chosen); }) {
    style_ = static_cast<int32_t>(spec.Integer(N(p::Style), kDropDownList));
    if (style_ != kDropDown && style_ != kSimple) style_ = kDropDownList;
    items_ = spec.TextList(N(p::Items));
    item_data_ = spec.TextList(N(p::ItemData));
    sorted_ = spec.Integer(N(p::Sorted)) != 0;
    // Sorted before the selection is read, so the template's selection counts in the sorted order.
    // The comparison is by bytes of the GBK text, and equal items keep their order.
    if (sorted_) std::stable_sort(items_.begin(), items_.end());
    extra_height_ = static_cast<int32_t>(spec.Integer(N(p::ExtraItemHeight)));
    text_colour_ = static_cast<uint32_t>(spec.Integer(N(p::TextColour), platform::kAutomaticColour));
    back_colour_ = static_cast<uint32_t>(spec.Integer(N(p::BackColour), platform::kAutomaticColour));
    max_length_ = std::max(static_cast<int32_t>(spec.Integer(N(p::MaxLength))), 0);
    // The font has to be known before BuildEditableField, which styles the entry and measures the
    // rows with it.
    if (const Font* font = spec.FontSetting(N(p::Font))) SetFont(*font);
    // Checked against the items loaded above; an index outside them becomes -1.
    selection_ = ValidIndex(spec.Integer(N(p::Selection), -1));

    if (style_ == kDropDownList) {
      // Without an entry the box itself takes the focus and the keys, so it has to be made
      // focusable.
      gtk_widget_set_can_focus(box(), TRUE);
    } else {
      BuildEditableField();
      std::string content = spec.Text(N(p::Content));
      // The template's own text wins; the selected item's text fills the field only when that is
      // empty. With no selection the field gets the empty text.
      SetFieldText(!content.empty() || selection_ < 0 ? content : items_[static_cast<size_t>(selection_)]);
    }
    // Keys and focus changes are followed on the widget that really has the focus, so this has to
    // come after the entry is made. The wheel is followed on the box in every style.
    GtkWidget* focus = FocusWidget();
    g_signal_connect(focus, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(focus, "focus-in-event", G_CALLBACK(OnFocusChange), this);
    g_signal_connect(focus, "focus-out-event", G_CALLBACK(OnFocusChange), this);
    g_signal_connect(box(), "scroll-event", G_CALLBACK(OnScroll), this);
  }

  ~ComboBoxUnit() override {
    // The handlers carry a plain pointer to this unit, and the widgets may outlive it, so they are
    // cut off before anything is released.
    g_signal_handlers_disconnect_by_data(box(), this);
    if (entry_ != nullptr) g_signal_handlers_disconnect_by_data(entry_, this);
    // A queued RaiseChosen would otherwise run later with a pointer to a destroyed unit.
    for (guint source : pending_) g_source_remove(source);
    // The list goes before the font, since the look it was given points to that font description.
    simple_list_.reset();
    if (css_ != nullptr) g_object_unref(css_);
    if (pango_font_ != nullptr) pango_font_description_free(pango_font_);
  }

  GtkWidget* FocusWidget() const override { return entry_ != nullptr ? entry_ : box(); }

  // The navigation keys named here are those HandleKey acts on in the same styles. The two
  // switches have to be kept in step.
  bool TakesKey(guint keyval, GdkModifierType) const override {
    // The open list keeps every key, Esc and Enter among them.
    if (popup_.IsOpen()) return true;
    switch (keyval) {
      case GDK_KEY_Up: case GDK_KEY_KP_Up: case GDK_KEY_Down: case GDK_KEY_KP_Down:
      case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down:
        return true;
      case GDK_KEY_F4:
        return style_ != kSimple;
      // An editable field moves its caret with these.
      case GDK_KEY_Left: case GDK_KEY_KP_Left: case GDK_KEY_Right: case GDK_KEY_KP_Right:
      case GDK_KEY_Home: case GDK_KEY_KP_Home: case GDK_KEY_End: case GDK_KEY_KP_End:
        return style_ == kDropDownList;
      default:
        return false;
    }
  }

  void Draw(cairo_t* cr, int width, int height) override { DrawField(cr, width, height); }

  // Presses on the box itself: the whole field of a list, the arrow or the frame of an
  // editable field (its text takes its own presses).
  void OnButtonPress(const GdkEventButton& event) override {
    // GDK reports a double click as further events of its own types, and these are dropped, so
    // only the plain presses count.
    if (event.button != 1 || event.type != GDK_BUTTON_PRESS) return;
    gtk_widget_grab_focus(FocusWidget());
    // In a drop-down field 100 pixels wide the arrow takes 13, so presses from x = 86 on open the
    // list and those further left only move the focus to the entry.
    if (style_ == kDropDownList || (style_ == kDropDown && event.x >= width() - 1 - ArrowWidth())) Drop();
  }

  void OnDisabledChanged() override {
    // A disabled unit takes no choice, so a list still open is closed. Drop refuses to open one
    // until the unit is enabled again.
    if (disabled()) popup_.Close();
  }

  // The item's text as a new text; absent outside the list or for an empty item.
  TypedValue ItemText(int32_t index) const {
    if (index < 0 || index >= Count()) return NewTextValue({});
    return NewTextValue(items_[static_cast<size_t>(index)]);
  }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    using U = ComboBoxUnit;
    // The table is static, so the span returned stays valid after the call. Style has a reader
    // only: the constructor builds the widgets for one style and nothing rebuilds them.
    static constexpr PropertyEntry kProperties[] = {
        UnitProperty<U, &U::ReadStyle>(p::Style),
        UnitProperty<U, &U::ReadContent, &U::WriteContent>(p::Content),
        UnitProperty<U, &U::ReadMaxLength, &U::WriteMaxLength>(p::MaxLength),
        UnitProperty<U, &U::ReadSorted, &U::WriteSorted>(p::Sorted),
        UnitProperty<U, &U::ReadExtraHeight, &U::WriteExtraHeight>(p::ExtraItemHeight),
        UnitProperty<U, &U::ReadTextColour, &U::WriteTextColour>(p::TextColour),
        UnitProperty<U, &U::ReadBackColour, &U::WriteBackColour>(p::BackColour),
        UnitProperty<U, &U::ReadFont, &U::WriteFont>(p::Font),
        UnitProperty<U, &U::ReadSelection, &U::WriteSelection>(p::Selection),
        UnitProperty<U, &U::ReadItems, &U::WriteItems>(p::Items),
        UnitProperty<U, &U::ReadItemData, &U::WriteItemData>(p::ItemData),
    };
    return kProperties;
  }

 private:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Takes 64 bits so that a large template value is compared before it is narrowed; it cannot wrap
  // round into a valid index.
  int32_t ValidIndex(int64_t index) const { return index >= 0 && index < Count() ? static_cast<int32_t>(index) : -1; }

  // The extra height may be negative, so the sum is kept at 1 or more; PageRows divides by it.
  int RowHeight() const { return std::max(NormalRowHeight(box(), pango_font_) + extra_height_, 1); }
  // What is left of kDroppedHeight below the field: a field 24 high gives 136, and one of 160 or
  // more gives 0.
  int ListHeight() const { return std::max(height(), kDroppedHeight) - height(); }
  int PageRows() const {
    if (simple_list_) return simple_list_->VisibleRows();
    // Two pixels are taken off the list's height before counting rows. With a list height of 136
    // and rows of 18 this is 134 / 18 = 7; a list height of 0 still counts as one row.
    return std::max(1, (ListHeight() - 2) / RowHeight());
  }
  // A third of the width at most, so a narrow box keeps room for text: a width of 30 gives 10, and
  // from 39 on it is the full 13. The simple style has no arrow.
  int ArrowWidth() const { return style_ == kSimple ? 0 : std::min(kArrowWidth, std::max(width() / 3, 0)); }
  // The simple style's field: one line of its font and a frame; the list fills the rest.
  int FieldHeight() const {
    // The extra item height is left out here, as it belongs to the list's rows. With a normal row
    // of 16 the field is 22, and a box 120 high leaves 98 for the list.
    return style_ == kSimple ? std::min(height(), NormalRowHeight(box(), pango_font_) + 6) : height();
  }

  // The look carries pango_font_ as a bare pointer still owned by this unit; nullptr stands for
  // the system font.
  ComboListLook Look() const {
    ComboListLook look;
    look.font = pango_font_;
    look.text = ToRgba(text_colour_, kBlack);
    look.back = ToRgba(back_colour_, kWhite);
    look.rowHeight = RowHeight();
    return look;
  }

  std::vector<std::string> Utf8Items() const {
    std::vector<std::string> items;
    items.reserve(items_.size());
    for (const auto& item : items_) items.push_back(ToUtf8(item));
    return items;
  }

  // font_ keeps the record for ReadFont to hand back, and pango_font_ is what measuring and
  // drawing use. Both are set together; the old description is freed first because this unit owns
  // it.
  void SetFont(const Font& font) {
    font_ = font;
    if (pango_font_ != nullptr) pango_font_description_free(pango_font_);
    pango_font_ = ToPangoFont(&*font_);
  }

  // --- the editable field of styles 0 and 1 ---

  void BuildEditableField() {
    entry_ = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
    // Lets the entry shrink to the unit's size instead of asking for a default number of
    // characters.
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 0);
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    ApplyFieldLook();
    g_signal_connect(entry_, "changed", G_CALLBACK(OnEdited), this);
    g_signal_connect(entry_, "insert-text", G_CALLBACK(OnInsert), this);
    // The drop-down entry is the unit's whole content. The simple style needs two children, so it
    // places the entry and the list in the box itself and again whenever the box changes size.
    if (style_ == kDropDown) {
      SetContent(entry_);
      return;
    }
    simple_list_ = std::make_unique<ComboList>();
    // In the simple style the highlight marks the selection, so the pointer passing over rows must
    // not move it.
    simple_list_->hoverHighlights = false;
    simple_list_->clicked = [this](int row) {
      // The focus goes to the entry first, because SetFieldText selects the new text only when the
      // entry has the focus.
      gtk_widget_grab_focus(entry_);
      Choose(row);
    };
    gtk_widget_show(entry_);
    g_signal_connect(box(), "size-allocate", G_CALLBACK(OnAllocated), this);
    PlaceSimpleParts();
    FillSimpleList();
  }

  void ApplyFieldLook() {
    if (entry_ == nullptr) return;
    std::string css = EntryCss(ToRgba(text_colour_, kBlack), ArrowWidth() + 2);
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
    // The font is set through attributes and the colour through CSS. With no font of its own the
    // entry gets an empty attribute list, which also takes away a font set earlier.
    PangoAttrList* attributes = pango_attr_list_new();
    if (pango_font_ != nullptr) pango_attr_list_insert(attributes, pango_attr_font_desc_new(pango_font_));
    gtk_entry_set_attributes(GTK_ENTRY(entry_), attributes);
    pango_attr_list_unref(attributes);
  }

  // Places the entry one pixel inside the painted border and the list below the field over the
  // full width. The sizes are kept at 1 or more even when the box is too small to show anything.
  void PlaceSimpleParts() {
    const int field = FieldHeight();
    // OnAllocated compares with these to tell a new size from a repeated allocation.
    placed_width_ = width();
    placed_height_ = height();
    UnitBoxPlace(box(), entry_, 1, 1, std::max(width() - 2, 1), std::max(field - 2, 1));
    UnitBoxPlace(box(), simple_list_->widget(), 0, field, std::max(width(), 1), std::max(height() - field, 1));
    // With fewer than 3 pixels left the list is hidden rather than squeezed in.
    gtk_widget_set_visible(simple_list_->widget(), height() - field >= 3);
  }

  // Has to be called after any change to the items, the look or the size, as the list is handed
  // its own set of them. The highlight is set again after the refill.
  void FillSimpleList() {
    if (!simple_list_) return;
    simple_list_->Set(Utf8Items(), Look(), height() - FieldHeight());
    simple_list_->Highlight(selection_);
  }

  std::string FieldText() const { return entry_ != nullptr ? ToGbk(gtk_entry_get_text(GTK_ENTRY(entry_))) : ""; }

  // A text the program or a choice puts in the field: not the user's typing.
  void SetFieldText(std::string_view gbk) {
    if (entry_ == nullptr) return;
    // Setting the text emits the same "insert-text" and "changed" signals as typing. The flag
    // makes LimitInsert and Edited ignore them, so the text is not cut to the limit and the
    // selection is not cleared.
    updating_ = true;
    gtk_entry_set_text(GTK_ENTRY(entry_), ToUtf8(gbk).c_str());
    if (gtk_widget_has_focus(entry_)) gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
    updating_ = false;
  }

  // Typing leaves no item selected; the simple list and an open list show the item it begins.
  void Edited() {
    if (updating_) return;
    // Both sides are UTF-8 here: the entry's text as it is and the items converted, although the
    // items are held in GBK.
    int match = FindByPrefix(Utf8Items(), gtk_entry_get_text(GTK_ENTRY(entry_)));
    selection_ = style_ == kSimple ? match : -1;
    if (simple_list_) simple_list_->Highlight(selection_);
    if (popup_.IsOpen()) popup_.Highlight(match);
  }

  // The limit counts GBK bytes, as the field's text is held.
  void LimitInsert(GtkEditable* editable, const gchar* text, gint length, gint* position) {
    if (updating_ || max_length_ <= 0) return;
    size_t used = ToGbk(gtk_entry_get_text(GTK_ENTRY(entry_))).size();
    std::string_view inserted(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
    if (used + ToGbk(inserted).size() <= static_cast<size_t>(max_length_)) return;
    std::string kept;
    // Goes by whole characters, so a two-byte GBK character is never cut in half at the limit.
    for (const char* at = inserted.data(); at < inserted.data() + inserted.size(); at = g_utf8_next_char(at)) {
      std::string_view character(at, static_cast<size_t>(g_utf8_next_char(at) - at));
      if (used + ToGbk(character).size() > static_cast<size_t>(max_length_)) break;
      used += ToGbk(character).size();
      kept += character;
    }
    g_signal_stop_emission_by_name(editable, "insert-text");
    if (kept.empty()) return;
    // The shortened text is inserted with this handler blocked, as it would otherwise be called
    // again for it. Passing position on lets GTK move the caret behind what was really inserted.
    g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnInsert), this);
    gtk_editable_insert_text(editable, kept.c_str(), static_cast<gint>(kept.size()), position);
    g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnInsert), this);
  }

  // --- drawing ---

  void DrawField(cairo_t* cr, int width, int height) {
    const bool enabled = !disabled();
    GdkRGBA back = enabled ? ToRgba(back_colour_, kWhite) : kDisabledBack;
    GdkRGBA text = enabled ? ToRgba(text_colour_, kBlack) : kDisabledText;
    gdk_cairo_set_source_rgba(cr, &back);
    cairo_paint(cr);
    // The simple style's border goes round the field alone; the list below is a widget of its own.
    const int field = std::min(FieldHeight(), height);
    const int arrow = ArrowWidth();
    if (style_ == kDropDownList) DrawSelectedItem(cr, {1, 1, std::max(width - 2 - arrow, 0), std::max(field - 2, 0)}, text);

    // A small arrow at the right, then the thin border round the field.
    if (arrow > 0) {
      const double centre_x = width - 1 - arrow / 2.0;
      const double centre_y = field / 2.0;
      gdk_cairo_set_source_rgba(cr, &text);
      cairo_move_to(cr, centre_x - 3.5, centre_y - 2);
      cairo_line_to(cr, centre_x + 3.5, centre_y - 2);
      cairo_line_to(cr, centre_x, centre_y + 2);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    gdk_cairo_set_source_rgba(cr, &kBorder);
    cairo_set_line_width(cr, 1);
    // The half pixel puts the one-pixel line on whole pixels; on whole coordinates it would be
    // smeared over two.
    cairo_rectangle(cr, 0.5, 0.5, width - 1, field - 1);
    cairo_stroke(cr);
  }

  // The selected item, highlighted with a focus rectangle while the list has the focus, as
  // Windows shows it.
  void DrawSelectedItem(cairo_t* cr, const GdkRectangle& area, const GdkRGBA& text) {
    const bool focused = gtk_widget_has_focus(box()) && !disabled();
    // Saved so that the clip and the dash pattern set below do not reach the border or anything
    // else painted later.
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    if (focused) {
      gdk_cairo_set_source_rgba(cr, &kHighlight);
      cairo_rectangle(cr, area.x + 1, area.y + 1, area.width - 2, area.height - 2);
      cairo_fill(cr);
    }
    if (selection_ >= 0 && !items_[static_cast<size_t>(selection_)].empty()) {
      std::string shown = ToUtf8(items_[static_cast<size_t>(selection_)]);
      PangoLayout* layout = gtk_widget_create_pango_layout(box(), shown.c_str());
      if (pango_font_ != nullptr) pango_layout_set_font_description(layout, pango_font_);
      int text_width = 0, text_height = 0;
      pango_layout_get_pixel_size(layout, &text_width, &text_height);
      gdk_cairo_set_source_rgba(cr, focused ? &kHighlightText : &text);
      // The text is centred by height: 16 pixels of text in an area of 22 start 3 below its top.
      // Text taller than the area is cut off by the clip.
      cairo_move_to(cr, area.x + 2, area.y + (area.height - text_height) / 2);
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
    }
    // An open list takes over the focus mark, so the dotted rectangle goes; Drop and ListClosed
    // both redraw for this reason.
    if (focused && !popup_.IsOpen()) {
      static const double kDots[] = {1, 1};
      gdk_cairo_set_source_rgba(cr, &kHighlightText);
      cairo_set_dash(cr, kDots, 2, 0);
      cairo_set_line_width(cr, 1);
      cairo_rectangle(cr, area.x + 1.5, area.y + 1.5, area.width - 3, area.height - 3);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }

  // --- choosing ---

  void Drop() {
    if (style_ == kSimple || disabled() || popup_.IsOpen()) return;
    std::vector<std::string> items = Utf8Items();
    int current = selection_;
    // An editable field loses its selection on typing, so the list opens at the item the typed
    // text begins. This must come before the items are moved into the popup.
    if (current < 0 && entry_ != nullptr) current = FindByPrefix(items, gtk_entry_get_text(GTK_ENTRY(entry_)));
    popup_.Open(box(), std::move(items), current, Look(), ListHeight());
    Redraw();
  }

  void ListClosed(int chosen) {
    Redraw();
    // An index outside the items means the list closed without a choice: nothing changes and no
    // event follows.
    if (chosen >= 0 && chosen < Count()) Choose(chosen);
  }

  // The user's choice: the selection and the field show it, and the event follows.
  void Choose(int32_t index) {
    selection_ = index;
    SetFieldText(items_[static_cast<size_t>(index)]);
    if (simple_list_) simple_list_->Highlight(selection_);
    Redraw();
    PostChosen();
  }

  // A move of the closed field's selection is the user's choice, as on Windows.
  void MoveTo(int32_t index) {
    if (Count() == 0) return;
    // Stepping past either end stays on the last item there, and the next line then drops the
    // move, so holding an arrow key at the end raises no further events.
    index = std::clamp(index, 0, Count() - 1);
    if (index == selection_) return;
    Choose(index);
  }

  bool HandleKey(const GdkEventKey& event) {
    // An editable field keeps its typing while the list is open.
    if (popup_.IsOpen()) return popup_.HandleKey(event, style_ == kDropDownList);
    const bool alt = (event.state & GDK_MOD1_MASK) != 0;
    const bool ctrl = (event.state & GDK_CONTROL_MASK) != 0;
    const int32_t from = selection_;
    const bool list_only = style_ == kDropDownList;
    switch (event.keyval) {
      case GDK_KEY_F4:
        if (style_ == kSimple) return false;
        if (!alt && !ctrl) Drop();
        return true;
      case GDK_KEY_Up:
      case GDK_KEY_KP_Up:
      case GDK_KEY_Down:
      case GDK_KEY_KP_Down:
        if (alt && style_ != kSimple) {
          Drop();
          return true;
        }
        // With nothing selected either arrow picks the first item, whichever its direction.
        MoveTo(from < 0 ? 0 : from + (event.keyval == GDK_KEY_Up || event.keyval == GDK_KEY_KP_Up ? -1 : 1));
        return true;
      case GDK_KEY_Page_Up:
      case GDK_KEY_KP_Page_Up:
        // A page moves one row less than is visible, so one row of the old page stays in view: 7
        // rows move the selection by 6. It is always at least one step.
        MoveTo(std::max(from, 0) - std::max(PageRows() - 1, 1));
        return true;
      case GDK_KEY_Page_Down:
      case GDK_KEY_KP_Page_Down:
        MoveTo(std::max(from, 0) + std::max(PageRows() - 1, 1));
        return true;
      case GDK_KEY_Left:
      case GDK_KEY_KP_Left:
        if (!list_only) return false;
        MoveTo(from < 0 ? 0 : from - 1);
        return true;
      case GDK_KEY_Right:
      case GDK_KEY_KP_Right:
        if (!list_only) return false;
        MoveTo(from < 0 ? 0 : from + 1);
        return true;
      case GDK_KEY_Home:
      case GDK_KEY_KP_Home:
        if (!list_only) return false;
        MoveTo(0);
        return true;
      case GDK_KEY_End:
      case GDK_KEY_KP_End:
        if (!list_only) return false;
        MoveTo(Count() - 1);
        return true;
      default:
        break;
    }
    // The editable styles leave all other keys to the entry, which does the typing.
    if (!list_only) return false;
    gunichar c = gdk_keyval_to_unicode(event.keyval);
    if (c != 0 && g_unichar_isprint(c) && !alt && !ctrl) {
      int found = FindByFirstCharacter(Utf8Items(), selection_, c);
      if (found >= 0) MoveTo(found);
      // A printable character counts as handled even when no item begins with it.
      return true;
    }
    return false;
  }

  bool HandleScroll(const GdkEventScroll& event) {
    // Without the focus the wheel is passed on, so scrolling over an unfocused field does not
    // change its selection.
    if (popup_.IsOpen() || disabled() || !gtk_widget_has_focus(FocusWidget())) return false;
    int steps = 0;
    if (event.direction == GDK_SCROLL_UP) steps = -1;
    if (event.direction == GDK_SCROLL_DOWN) steps = 1;
    if (event.direction == GDK_SCROLL_SMOOTH) {
      // Smooth scrolling comes in fractions. Whole steps are used and the rest is kept with its
      // sign: three moves of 0.4 add up to 1.2, which gives one step and leaves 0.2.
      smooth_scroll_ += event.delta_y;
      steps = static_cast<int>(smooth_scroll_);
      smooth_scroll_ -= steps;
    }
    if (steps != 0) MoveTo(selection_ < 0 ? 0 : selection_ + steps);
    return true;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    return static_cast<ComboBoxUnit*>(data)->HandleKey(*event) ? TRUE : FALSE;
  }
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    return static_cast<ComboBoxUnit*>(data)->HandleScroll(*event) ? TRUE : FALSE;
  }
  static gboolean OnFocusChange(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<ComboBoxUnit*>(data)->Redraw();
    // Only the focus rectangle and highlight depend on this; returning FALSE lets GTK go on with
    // its own focus handling.
    return FALSE;
  }
  static void OnEdited(GtkEditable*, gpointer data) { static_cast<ComboBoxUnit*>(data)->Edited(); }
  static void OnInsert(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer data) {
    static_cast<ComboBoxUnit*>(data)->LimitInsert(editable, text, length, position);
  }
  static void OnAllocated(GtkWidget*, GdkRectangle*, gpointer data) {
    auto* unit = static_cast<ComboBoxUnit*>(data);
    // An allocation that keeps the size stops here, so the list is not placed and filled again for
    // nothing.
    if (unit->width() == unit->placed_width_ && unit->height() == unit->placed_height_) return;
    unit->PlaceSimpleParts();
    unit->FillSimpleList();
  }

  // --- event 0 ---

  // The routine runs once the list's own handling is over: the list is closed and the
  // selection already holds the choice.
  void PostChosen() { pending_.push_back(g_idle_add(RaiseChosen, this)); }

  static gboolean RaiseChosen(gpointer data) {
    auto* unit = static_cast<ComboBoxUnit*>(data);
    // The id is taken out before the event is raised, as this source ends by itself and the
    // destructor must not remove it again.
    std::erase(unit->pending_, g_source_get_id(g_main_current_source()));
    // The routine may destroy the unit: nothing of it is touched after this.
    unit->form().Raise(unit->id(), platform::event::combo_box::ItemChosen);
    return G_SOURCE_REMOVE;
  }

  // --- properties ---

  TypedValue ReadStyle() { return TypedValue::Integer(style_); }

  TypedValue ReadContent() {
    if (style_ != kDropDownList) return NewTextValue(FieldText());
    return NewTextValue(selection_ >= 0 ? std::string_view(items_[static_cast<size_t>(selection_)]) : "");
  }
  // An editable field takes any text, leaving the selection alone. A list shows only its
  // items: a text selects the item that reads so, ignoring case; the empty text none.
  bool WriteContent(const TypedValue& value) {
    auto text = TextOf(value);
    if (!text) return false;
    if (style_ != kDropDownList) {
      SetFieldText(*text);
      return true;
    }
    // The first item that matches wins. A text that matches none leaves the selection as it was,
    // and the write still counts as accepted.
    int32_t found = -1;
    for (int32_t i = 0; i < Count() && found < 0 && !text->empty(); ++i) {
      if (g_ascii_strcasecmp(items_[static_cast<size_t>(i)].c_str(), text->c_str()) == 0) found = i;
    }
    if (found >= 0 || text->empty()) Select(found);
    return true;
  }

  TypedValue ReadMaxLength() { return TypedValue::Integer(max_length_); }
  bool WriteMaxLength(const TypedValue& value) {
    auto number = IntegerOf(value);
    if (!number) return false;
    // Applies to later typing only: text already in the field is not shortened. Zero, and any
    // negative number, means no limit.
    max_length_ = std::max(*number, 0);
    return true;
  }

  TypedValue ReadSorted() { return TypedValue::Logical(sorted_); }
  bool WriteSorted(const TypedValue& value) {
    auto number = IntegerOf(value);
    if (!number) return false;
    sorted_ = *number != 0;
    // Turning sorting off leaves the items in the order they have now.
    if (!sorted_) return true;
    popup_.Close();
    std::vector<size_t> order(items_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indexes rather than the texts, so the selection can follow its item. With "b", "a" and
    // item 0 selected, the order is 1, 0; "b" ends up at 1 and the selection becomes 1. No text
    // may be moved out before the sort is done, as the comparison reads items_.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return items_[a] < items_[b]; });
    std::vector<std::string> sorted;
    int32_t selected = -1;
    for (size_t i = 0; i < order.size(); ++i) {
      sorted.push_back(std::move(items_[order[i]]));
      if (static_cast<int32_t>(order[i]) == selection_) selected = static_cast<int32_t>(i);
    }
    items_ = std::move(sorted);
    selection_ = selected;
    FillSimpleList();
    Redraw();
    return true;
  }

  TypedValue ReadExtraHeight() { return TypedValue::Integer(extra_height_); }
  bool WriteExtraHeight(const TypedValue& value) {
    auto number = IntegerOf(value);
    if (!number) return false;
    extra_height_ = *number;
    FillSimpleList();
    return true;
  }

  TypedValue ReadTextColour() { return TypedValue::Integer(static_cast<int32_t>(text_colour_)); }
  bool WriteTextColour(const TypedValue& value) { return WriteColour(value, text_colour_); }
  TypedValue ReadBackColour() { return TypedValue::Integer(static_cast<int32_t>(back_colour_)); }
  bool WriteBackColour(const TypedValue& value) { return WriteColour(value, back_colour_); }
  // The reference is to one of the two colour members, so both share the steps after it. The
  // signed number keeps its bits, and the readers cast it back the same way.
  bool WriteColour(const TypedValue& value, uint32_t& colour) {
    auto number = IntegerOf(value);
    if (!number) return false;
    colour = static_cast<uint32_t>(*number);
    ApplyFieldLook();
    FillSimpleList();
    Redraw();
    return true;
  }

  TypedValue ReadFont() {
    // A null byte set tells that the system font is in use.
    if (!font_) return TypedValue::Bytes(nullptr);
    std::vector<uint8_t> bytes = LogFontBytes(*font_);
    return TypedValue::Bytes(NewByteSet(bytes));
  }
  // A LOGFONTA record; an absent or empty byte set goes back to the system font.
  bool WriteFont(const TypedValue& value) {
    if (value.type != platform::TypeCode::ByteSet) return false;
    std::span<const uint8_t> bytes = BytesOf(value.AsBytes());
    // A record may be longer than 60 bytes, and the rest is ignored; one of 1 to 59 bytes is
    // refused before anything changes.
    if (!bytes.empty() && bytes.size() < kLogFontSize) return false;
    // Closed before the font description is freed, since the open list was given a pointer to it.
    popup_.Close();
    if (bytes.empty()) {
      font_.reset();
      if (pango_font_ != nullptr) pango_font_description_free(pango_font_);
      pango_font_ = nullptr;
    } else {
      SetFont(FontFromLogFont(bytes.data()));
    }
    ApplyFieldLook();
    if (simple_list_) {
      // The simple field's height follows the font, so the entry and the list are placed again
      // before the list is filled for its new height.
      PlaceSimpleParts();
      FillSimpleList();
    }
    Redraw();
    return true;
  }

  TypedValue ReadSelection() { return TypedValue::Integer(selection_); }
  // A written selection is not the user's choice: no event.
  bool WriteSelection(const TypedValue& value) {
    auto number = IntegerOf(value);
    if (!number) return false;
    // An index outside the items clears the selection and is not an error.
    Select(ValidIndex(*number));
    return true;
  }
  // The program's way to select, shared by WriteContent and WriteSelection. The index must be
  // valid or -1, which also empties an editable field.
  void Select(int32_t index) {
    popup_.Close();
    selection_ = index;
    if (entry_ != nullptr) SetFieldText(index >= 0 ? std::string_view(items_[static_cast<size_t>(index)]) : "");
    if (simple_list_) simple_list_->Highlight(selection_);
    Redraw();
  }

  // New items leave none selected and, as on Windows, an editable field empty.
  TypedValue ReadItems() { return NewTextValue(Join(items_)); }
  bool WriteItems(const TypedValue& value) {
    auto text = TextOf(value);
    if (!text) return false;
    // Closed while items_ still holds what the open list shows, as its rows are indexes into it.
    popup_.Close();
    items_ = Split(*text);
    if (sorted_) std::stable_sort(items_.begin(), items_.end());
    // The old index could lie outside the new items, so it is dropped before anything draws or
    // reads with it.
    selection_ = -1;
    SetFieldText("");
    FillSimpleList();
    Redraw();
    return true;
  }

  TypedValue ReadItemData() { return NewTextValue(Join(item_data_)); }
  bool WriteItemData(const TypedValue& value) {
    auto text = TextOf(value);
    if (!text) return false;
    item_data_ = Split(*text);
    return true;
  }

  int32_t style_ = kDropDownList;
  std::vector<std::string> items_;  // GBK
  std::vector<std::string> item_data_;
  // An index into items_ in its present order, or -1 for none.
  int32_t selection_ = -1;
  bool sorted_ = false;
  int32_t extra_height_ = 0;
  uint32_t text_colour_ = platform::kAutomaticColour;
  uint32_t back_colour_ = platform::kAutomaticColour;
  int32_t max_length_ = 0;
  std::optional<Font> font_;
  PangoFontDescription* pango_font_ = nullptr;
  double smooth_scroll_ = 0;
  std::vector<guint> pending_;  // event 0 waiting for the main loop
  GtkWidget* entry_ = nullptr;  // the editable field of styles 0 and 1
  GtkCssProvider* css_ = nullptr;
  bool updating_ = false;
  std::unique_ptr<ComboList> simple_list_;
  int placed_width_ = 0, placed_height_ = 0;
  // Declared last and so destroyed first, while the members its callback uses still exist.
  ComboPopup popup_;
};

TypedValue GetComboItemText(int32_t count, const TypedValue* args) {
  TypedValue unit = ArgumentAt(count, args, 0);
  auto index = IntegerOf(ArgumentAt(count, args, 1));
  // The cast gives nullptr both for a unit that is not found and for one of another type; either
  // way, as with a missing index, the answer is the absent text.
  auto* combo = dynamic_cast<ComboBoxUnit*>(FindUnit(unit.UnitWindow(), unit.UnitOf()));
  if (combo == nullptr || !index) return NewTextValue({});
  return combo->ItemText(*index);
}

// The flag exists only so that its initialiser runs at program start and registers the command.
const bool registered_item_text = [] {
  RegisterCoreCommand(platform::CoreCommand::GetComboItemText, GetComboItemText);
  return true;
}();

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::ComboBox, ComboBoxUnit)

}  // namespace runtime::units
