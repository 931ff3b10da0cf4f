// SPDX-License-Identifier: MIT
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/Properties.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/text_views.h"
#include "runtime/units/unit.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

using platform::TypedValue;
namespace property = platform::property::edit_box;

// Runs an edit box as one of two GTK widgets, an entry or a text view in a scrolled window,
// whichever the multi-line flag asks for. The constructor reads the template and loads the style,
// then Build makes the widget; a later change of the flag runs Build again with the old text.
// Property writes store a field, then reapply style or mode to the live widget. Texts cross the
// property boundary as GBK and sit in the widget as UTF-8. Insertions pass the insert handlers,
// which cut them to the length limit unless loading_ marks them as the unit's own.
int32_t N(platform::Property property) { return static_cast<int32_t>(property); }

// ApplyMode tests for the values 1 and 2 alone, so another number written by the program acts as
// kNormal.
enum InputMode : int32_t { kNormal = 0, kReadOnly = 1, kPassword = 2 };
// Bits that combine: 3 asks for both bars, 0 for neither.
enum ScrollBars : int32_t { kHorizontalBar = 1, kVerticalBar = 2 };

// The part of `input` that fits when `current` characters are there already and at most
// `limit` may be (no limit when not positive).
std::string_view Fitting(std::string_view input, int32_t limit, glong current) {
  if (limit <= 0) return input;
  // The program may have set a text longer than the limit, so the room is held at zero: with a
  // limit of 10 and 12 characters present it is 0, not -2.
  glong room = std::max<glong>(0, limit - current);
  if (g_utf8_strlen(input.data(), static_cast<gssize>(input.size())) <= room) return input;
  // The limit counts characters but the view counts bytes, so the cut is found by walking
  // characters and never splits one. With a limit of 5 and 3 present, three 3-byte characters are
  // cut to two, or 6 bytes.
  return input.substr(0, static_cast<size_t>(g_utf8_offset_to_pointer(input.data(), room) - input.data()));
}

// An edit box: a single-line entry or a multi-line text view.
class EditBoxUnit final : public Unit {
 public:
  // The order in the body matters: AddStyle, called from Build, needs css_ to exist. ApplyStyle
  // skips the frame at this point because scroller_ is still null; ApplyMode sets it during Build.
  EditBoxUnit(Form& form, const UnitTemplate& spec)
      : Unit(form, spec),
        border_(static_cast<int32_t>(spec.Integer(N(property::BorderStyle), 1))),
        text_colour_(static_cast<uint32_t>(spec.Integer(N(property::TextColour), platform::kAutomaticColour))),
        back_colour_(static_cast<uint32_t>(spec.Integer(N(property::BackColour), platform::kAutomaticColour))),
        multi_line_(spec.Integer(N(property::MultiLine)) != 0),
        scroll_bars_(static_cast<int32_t>(spec.Integer(N(property::ScrollBars)))),
        max_length_(static_cast<int32_t>(spec.Integer(N(property::MaxLength)))),
        input_mode_(static_cast<int32_t>(spec.Integer(N(property::InputMode)))) {
    css_ = gtk_css_provider_new();
    ApplyStyle();
    Build(spec.Text(N(property::Content)));
  }

  // The handlers carry this object as their data, so they are cut off before the base class is
  // torn down. The unref gives back the reference that came with gtk_css_provider_new.
  ~EditBoxUnit() override {
    Disconnect();
    g_object_unref(css_);
  }

  GtkWidget* FocusWidget() const override { return multi_line_ ? view_ : entry_; }

  // Form::HandleKey asks this before its own Tab and Escape handling, and skips both for a key
  // claimed here.
  bool TakesKey(guint keyval, GdkModifierType state) const override {
    return TextViewTakesKey(keyval, state, multi_line_);
  }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    using U = EditBoxUnit;
    // Static storage keeps the table alive after the call, as the returned span only points at it.
    static constexpr PropertyEntry kProperties[] = {
        UnitProperty<U, &U::ReadContent, &U::WriteContent>(property::Content),
        UnitProperty<U, &U::ReadBorder, &U::WriteBorder>(property::BorderStyle),
        UnitProperty<U, &U::ReadTextColour, &U::WriteTextColour>(property::TextColour),
        UnitProperty<U, &U::ReadBackColour, &U::WriteBackColour>(property::BackColour),
        UnitProperty<U, &U::ReadMultiLine, &U::WriteMultiLine>(property::MultiLine),
        UnitProperty<U, &U::ReadScrollBars, &U::WriteScrollBars>(property::ScrollBars),
        UnitProperty<U, &U::ReadMaxLength, &U::WriteMaxLength>(property::MaxLength),
        UnitProperty<U, &U::ReadInputMode, &U::WriteInputMode>(property::InputMode),
    };
    return kProperties;
  }

 private:
  // Makes the widget the multi-line flag asks for, holding `gbk`.
  void Build(const std::string& gbk) {
    // The focus has to be read before the pointers are cleared. On the first call both are null
    // and nothing is focused.
    GtkWidget* focus = entry_ != nullptr ? entry_ : view_;
    bool focused = focus != nullptr && gtk_widget_has_focus(focus);
    // Disconnect finds the old widget through the pointers that the next lines clear, so it must
    // come first.
    Disconnect();
    entry_ = scroller_ = view_ = nullptr;
    buffer_ = nullptr;
    GtkWidget* content;
    if (multi_line_) {
      scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller_), FALSE);
      view_ = gtk_text_view_new();
      // The view owns the buffer and no extra reference is taken, so buffer_ is good only as long
      // as view_ is.
      buffer_ = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
      gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view_), FALSE);
      gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view_), 1);
      gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view_), 1);
      KeepOutOfPrimarySelection(view_);
      gtk_container_add(GTK_CONTAINER(scroller_), view_);
      gtk_widget_show(view_);
      g_signal_connect(buffer_, "insert-text", G_CALLBACK(OnBufferInsert), this);
      AddStyle(scroller_);
      AddStyle(view_);
      content = scroller_;
    } else {
      entry_ = gtk_entry_new();
      // A pasted text keeps its first line only, as in a Windows single-line edit.
      g_object_set(entry_, "truncate-multiline", TRUE, nullptr);
      gtk_entry_set_has_frame(GTK_ENTRY(entry_), TRUE);
      g_signal_connect(entry_, "insert-text", G_CALLBACK(OnEntryInsert), this);
      AddStyle(entry_);
      content = entry_;
    }
    // ApplyMode picks its branch by entry_, so it runs once the new pointers are in place.
    ApplyMode();
    SetText(gbk);
    SetContent(content);
    // A widget can take the focus only inside a window, hence after SetContent.
    if (focused) gtk_widget_grab_focus(FocusWidget());
  }

  void Disconnect() {
    // Matches by the data pointer, which removes the insert handlers Build connected with this
    // object.
    if (entry_ != nullptr) g_signal_handlers_disconnect_by_data(entry_, this);
    if (buffer_ != nullptr) g_signal_handlers_disconnect_by_data(buffer_, this);
  }

  void AddStyle(GtkWidget* widget) {
    // A provider added to a style context styles that widget and not its children, which is why
    // the scroller and the view are each given it.
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }

  void ApplyStyle() {
    std::string text = CssColour(text_colour_, kWindowTextColour);
    std::string back = CssColour(back_colour_, kWindowColour);
    std::string font = std::string("font-family: ") + kFontFamilies + "; font-size: " + std::to_string(kFontPoints) + "pt;";
    std::string border = border_ != 0 ? std::string("border: 1px solid ") + kBorderColour + ";" : "border-width: 0;";
    std::string css;
    // The box is exactly as tall as the program says: no theme minimum, padding or focus ring.
    css += "entry, entry:focus, entry:backdrop { min-height: 0; padding: 0 1px; border-radius: 0; box-shadow: none; "
           "background-image: none; background-color: " + back + "; color: " + text + "; " + font + " " + border + " }\n";
    css += "textview, textview text { background-color: " + back + "; color: " + text + "; " + font + " }\n";
    css += "scrolledwindow { border-radius: 0; background-color: " + back + "; }\n";
    css += std::string("scrolledwindow.frame { border: 1px solid ") + kBorderColour + "; }\n";
    // Reloading the same provider restyles the widgets already attached to it, so a colour change
    // needs no new AddStyle call.
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
    if (scroller_ != nullptr) ApplyFrame();
  }

  void ApplyFrame() {
    // A shadow other than NONE gives the scrolled window the "frame" style class, which the border
    // rule in ApplyStyle selects.
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller_), border_ != 0 ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
  }

  void ApplyMode() {
    bool editable = input_mode_ != kReadOnly;
    if (entry_ != nullptr) {
      gtk_editable_set_editable(GTK_EDITABLE(entry_), editable);
      // Hiding the characters changes the display alone; Text still reads the real content.
      gtk_entry_set_visibility(GTK_ENTRY(entry_), input_mode_ != kPassword);
      return;
    }
    ApplyFrame();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view_), editable);
    // Without a horizontal bar a multi-line box wraps at its right edge.
    bool wraps = (scroll_bars_ & kHorizontalBar) == 0;
    // Breaks between words, and inside a word too long for the line. With scroll_bars_ 2 the text
    // wraps and only the vertical bar may appear; with 1 it does not wrap and only the horizontal
    // one may.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view_), wraps ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    GtkPolicyType horizontal = wraps ? GTK_POLICY_NEVER : GTK_POLICY_AUTOMATIC;
    // EXTERNAL shows no bar but still lets the text scroll. NEVER would make the box ask for the
    // full height of its text.
    GtkPolicyType vertical = (scroll_bars_ & kVerticalBar) != 0 ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), horizontal, vertical);
  }

  std::string Text() const {
    // The entry keeps ownership of this string, while the buffer's text below is a copy that must
    // be freed.
    if (entry_ != nullptr) return ToGbk(gtk_entry_get_text(GTK_ENTRY(entry_)));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer_, &start, &end);
    gchar* utf8 = gtk_text_buffer_get_text(buffer_, &start, &end, TRUE);
    std::string gbk = ToGbk(ToWindowsBreaks(ToBufferBreaks(utf8)));
    g_free(utf8);
    return gbk;
  }

  // The program's text goes in whole: the length limit is for typing only.
  void SetText(std::string_view gbk) {
    // Setting the text emits insert-text as typing does; the flag makes the handlers return early,
    // before they apply max_length_.
    loading_ = true;
    if (entry_ != nullptr) {
      gtk_entry_set_text(GTK_ENTRY(entry_), ToUtf8(gbk).c_str());
    } else {
      std::string utf8 = ToBufferBreaks(ToUtf8(gbk));
      gtk_text_buffer_set_text(buffer_, utf8.data(), static_cast<gint>(utf8.size()));
      GtkTextIter start;
      gtk_text_buffer_get_start_iter(buffer_, &start);
      // Setting the buffer's text leaves the cursor at its end, so it is moved back to the start.
      gtk_text_buffer_place_cursor(buffer_, &start);
    }
    loading_ = false;
  }

  static void OnEntryInsert(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer data) {
    auto* self = static_cast<EditBoxUnit*>(data);
    if (self->loading_) return;
    std::string_view input(text, static_cast<size_t>(length));
    std::string_view accepted = Fitting(input, self->max_length_, gtk_entry_get_text_length(GTK_ENTRY(editable)));
    if (accepted.size() == input.size()) return;
    // The handler runs before the default one, and stopping the emission keeps the uncut text out.
    g_signal_stop_emission_by_name(editable, "insert-text");
    gtk_widget_error_bell(GTK_WIDGET(editable));
    if (accepted.empty()) return;
    std::string copy(accepted);
    // The nested insertion emits insert-text again and comes back to this handler, so the flag
    // lets it through. It also advances the caller's position past what went in.
    self->loading_ = true;
    gtk_editable_insert_text(editable, copy.data(), static_cast<gint>(copy.size()), position);
    self->loading_ = false;
  }

  static void OnBufferInsert(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length, gpointer data) {
    auto* self = static_cast<EditBoxUnit*>(data);
    if (self->loading_) return;
    std::string_view input(text, static_cast<size_t>(length));
    std::string breaks = ToBufferBreaks(input);
    // The line breaks are converted first, so the limit is measured on the text that would be
    // stored.
    std::string accepted(Fitting(breaks, self->max_length_, gtk_text_buffer_get_char_count(buffer)));
    // Compared with the converted text, so a change of line breaks alone rings no bell.
    bool refused = accepted.size() < breaks.size();
    if (accepted == input) return;
    g_signal_stop_emission_by_name(buffer, "insert-text");
    if (refused) gtk_widget_error_bell(self->view_);
    if (accepted.empty()) return;
    self->loading_ = true;
    // This call moves the caller's iterator to the end of the inserted text, keeping it valid
    // after the buffer changed.
    gtk_text_buffer_insert(buffer, location, accepted.data(), static_cast<gint>(accepted.size()));
    self->loading_ = false;
  }

  // --- Properties ---

  TypedValue ReadContent() { return NewTextValue(Text()); }
  bool WriteContent(const TypedValue& value) {
    auto text = TextOf(value);
    if (!text) return false;
    SetText(*text);
    return true;
  }

  TypedValue ReadBorder() { return TypedValue::Integer(border_); }
  bool WriteBorder(const TypedValue& value) {
    if (!Store(value, border_)) return false;
    ApplyStyle();
    return true;
  }

  TypedValue ReadTextColour() { return TypedValue::Integer(static_cast<int32_t>(text_colour_)); }
  bool WriteTextColour(const TypedValue& value) {
    if (!StoreColour(value, text_colour_)) return false;
    ApplyStyle();
    return true;
  }

  TypedValue ReadBackColour() { return TypedValue::Integer(static_cast<int32_t>(back_colour_)); }
  bool WriteBackColour(const TypedValue& value) {
    if (!StoreColour(value, back_colour_)) return false;
    ApplyStyle();
    return true;
  }

  TypedValue ReadMultiLine() { return TypedValue::Logical(multi_line_); }
  bool WriteMultiLine(const TypedValue& value) {
    auto integer = IntegerOf(value);
    if (!integer) return false;
    // Compares truth, not numbers: writing 5 to a box that is already multi-line rebuilds nothing
    // and leaves the cursor alone.
    if ((*integer != 0) != multi_line_) {
      // The text must be taken before Build drops the old widget.
      std::string text = Text();
      multi_line_ = *integer != 0;
      Build(text);
    }
    return true;
  }

  TypedValue ReadScrollBars() { return TypedValue::Integer(scroll_bars_); }
  bool WriteScrollBars(const TypedValue& value) {
    if (!Store(value, scroll_bars_)) return false;
    // A single-line box ignores the bars, but the stored value takes effect if it becomes
    // multi-line.
    ApplyMode();
    return true;
  }

  TypedValue ReadMaxLength() { return TypedValue::Integer(max_length_); }
  // Text already present is not shortened; the handlers read the new limit at the next insertion.
  bool WriteMaxLength(const TypedValue& value) { return Store(value, max_length_); }

  TypedValue ReadInputMode() { return TypedValue::Integer(input_mode_); }
  bool WriteInputMode(const TypedValue& value) {
    if (!Store(value, input_mode_)) return false;
    ApplyMode();
    return true;
  }

  // On a value that is no integer the field stays as it was, and the callers return before
  // reapplying anything.
  static bool Store(const TypedValue& value, int32_t& field) {
    auto integer = IntegerOf(value);
    if (!integer) return false;
    field = *integer;
    return true;
  }

  static bool StoreColour(const TypedValue& value, uint32_t& field) {
    auto integer = IntegerOf(value);
    if (!integer) return false;
    field = static_cast<uint32_t>(*integer);
    return true;
  }

  GtkWidget* entry_ = nullptr;     // single-line
  GtkWidget* scroller_ = nullptr;  // multi-line, holding view_
  GtkWidget* view_ = nullptr;
  GtkTextBuffer* buffer_ = nullptr;
  // Outlives rebuilds: each new widget is attached to this same provider.
  GtkCssProvider* css_ = nullptr;
  int32_t border_;
  uint32_t text_colour_, back_colour_;
  bool multi_line_;
  int32_t scroll_bars_, max_length_, input_mode_;
  bool loading_ = false;  // our own insertions pass the length limit
};

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::EditBox, EditBoxUnit)

}  // namespace runtime::units
