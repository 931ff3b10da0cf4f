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
namespace property = platform::property::rich_edit;

int32_t N(platform::Property property) { return static_cast<int32_t>(property); }

// On the view while the selection is not to be drawn.
constexpr const char* kHiddenSelectionClass = "hidden-selection";

void CutAtFirstBreak(std::string& text) { text.resize(std::min(text.size(), text.find('\n'))); }

// The note editor: a multi-line, wrapping, borderless text view.
//
// Content goes in and out through ReadContent and WriteContent only. For now they carry plain
// text; the document model with per-run formats (text tags) and the RTF reader and writer
// replace just these two. Once formats exist, a format applied to an empty selection is the
// format of what is typed next.
class RichEditUnit final : public Unit {
 public:
  RichEditUnit(Form& form, const UnitTemplate& spec)
      : Unit(form, spec),
        context_type_(static_cast<int32_t>(spec.Integer(N(property::ContextType)))),
        border_(static_cast<int32_t>(spec.Integer(N(property::Border)))),
        back_colour_(static_cast<uint32_t>(spec.Integer(N(property::BackColor), platform::kAutomaticColour))),
        multi_lines_(spec.Integer(N(property::AllowMultiLines), 1) != 0),
        auto_next_line_(spec.Integer(N(property::AutoNextLine), 1) != 0),
        read_only_(spec.Integer(N(property::ReadOnly)) != 0),
        hide_sel_(spec.Integer(N(property::HideSel), 1) != 0),
        max_length_(static_cast<int32_t>(spec.Integer(N(property::MaxAllowLength)))) {
    scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
    // A real scroll bar that takes its room, as on Windows, not an overlay indicator.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller_), FALSE);
    view_ = gtk_text_view_new();
    buffer_ = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_));
    gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view_), FALSE);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view_), 1);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view_), 1);
    KeepOutOfPrimarySelection(view_);
    gtk_container_add(GTK_CONTAINER(scroller_), view_);
    gtk_widget_show(view_);

    css_ = gtk_css_provider_new();
    for (GtkWidget* widget : {scroller_, view_}) {
      gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css_),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    ApplyStyle();
    ApplyLayout();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view_), !read_only_);
    UpdateSelectionShown(false);

    g_signal_connect(buffer_, "insert-text", G_CALLBACK(OnInsertText), this);
    g_signal_connect(view_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(view_, "focus-out-event", G_CALLBACK(OnFocusOut), this);

    WriteContent(spec.Text(N(property::Context)));
    Select(spec.Integer(N(property::SelStart)), spec.Integer(N(property::SelLength)));
    SetContent(scroller_);
  }

  ~RichEditUnit() override {
    g_signal_handlers_disconnect_by_data(buffer_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(css_);
  }

  GtkWidget* FocusWidget() const override { return view_; }

  bool TakesKey(guint keyval, GdkModifierType state) const override {
    switch (keyval) {
      // Tab moves the focus on and Esc closes the window, also from here.
      case GDK_KEY_Tab:
      case GDK_KEY_ISO_Left_Tab:
      case GDK_KEY_KP_Tab:
      case GDK_KEY_Escape:
        return false;
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_ISO_Enter:
        return multi_lines_;
      default:
        break;
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F35) return false;
    // Shortcuts are the window's first, as accelerators come before the focused control.
    return (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0;
  }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    using U = RichEditUnit;
    static constexpr PropertyEntry kProperties[] = {
        UnitProperty<U, &U::ReadContextType, &U::WriteContextType>(property::ContextType),
        UnitProperty<U, &U::ReadContext, &U::WriteContext>(property::Context),
        UnitProperty<U, &U::ReadBorder, &U::WriteBorder>(property::Border),
        UnitProperty<U, &U::ReadBackColour, &U::WriteBackColour>(property::BackColor),
        UnitProperty<U, &U::ReadMultiLines, &U::WriteMultiLines>(property::AllowMultiLines),
        UnitProperty<U, &U::ReadAutoNextLine, &U::WriteAutoNextLine>(property::AutoNextLine),
        UnitProperty<U, &U::ReadReadOnly, &U::WriteReadOnly>(property::ReadOnly),
        UnitProperty<U, &U::ReadHideSel, &U::WriteHideSel>(property::HideSel),
        UnitProperty<U, &U::ReadMaxLength, &U::WriteMaxLength>(property::MaxAllowLength),
        UnitProperty<U, &U::ReadSelStart, &U::WriteSelStart>(property::SelStart),
        UnitProperty<U, &U::ReadSelLength, &U::WriteSelLength>(property::SelLength),
        UnitProperty<U, &U::ReadModified, &U::WriteModified>(property::Modified),
    };
    return kProperties;
  }

 private:
  // --- Content I/O ---

  // The content as GBK text, paragraphs joined with "\r\n".
  std::string ReadContent() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer_, &start, &end);
    gchar* utf8 = gtk_text_buffer_get_text(buffer_, &start, &end, TRUE);
    std::string gbk = ToGbk(ToWindowsBreaks(ToBufferBreaks(utf8)));
    g_free(utf8);
    return gbk;
  }

  // Replaces the whole content; the caret goes to the start and the modified flag is cleared.
  // The length limit is for typing only, as on Windows.
  void WriteContent(std::string_view gbk) {
    std::string utf8 = ToBufferBreaks(ToUtf8(gbk));
    if (!multi_lines_) CutAtFirstBreak(utf8);
    loading_ = true;
    gtk_text_buffer_set_text(buffer_, utf8.data(), static_cast<gint>(utf8.size()));
    loading_ = false;
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer_, &start);
    gtk_text_buffer_place_cursor(buffer_, &start);
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view_), gtk_text_buffer_get_insert(buffer_));
    gtk_text_buffer_set_modified(buffer_, FALSE);
  }

  // --- Look and layout ---

  void ApplyStyle() {
    std::string text = CssColour(platform::kAutomaticColour, kWindowTextColour);
    std::string back = CssColour(back_colour_, kWindowColour);
    std::string css;
    css += "textview, textview text { background-color: " + back + "; color: " + text +
           "; font-family: " + kFontFamilies + "; font-size: " + std::to_string(kFontPoints) + "pt; }\n";
    // Selected text is drawn in the selection's colour; hidden, that is the default colour.
    css += std::string("textview.") + kHiddenSelectionClass +
           " text selection { background-color: transparent; color: " + text + "; }\n";
    css += "scrolledwindow { border-radius: 0; background-color: " + back + "; }\n";
    css += std::string("scrolledwindow.frame { border: 1px solid ") + kBorderColour + "; }\n";
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller_), border_ != 0 ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
  }

  void ApplyLayout() {
    bool wraps = multi_lines_ && auto_next_line_;
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view_), wraps ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    // A single line scrolls with the caret but shows no bars.
    GtkPolicyType horizontal = !multi_lines_ ? GTK_POLICY_EXTERNAL : wraps ? GTK_POLICY_NEVER : GTK_POLICY_AUTOMATIC;
    GtkPolicyType vertical = multi_lines_ ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), horizontal, vertical);
  }

  // With HideSel the selection stays but is not drawn while the editor lacks the focus.
  void UpdateSelectionShown(bool focused) {
    GtkStyleContext* context = gtk_widget_get_style_context(view_);
    if (hide_sel_ && !focused) {
      gtk_style_context_add_class(context, kHiddenSelectionClass);
    } else {
      gtk_style_context_remove_class(context, kHiddenSelectionClass);
    }
    gtk_widget_queue_draw(view_);
  }

  // --- Selection, in characters ---

  void Select(int64_t start, int64_t length) {
    int64_t count = gtk_text_buffer_get_char_count(buffer_);
    start = std::clamp<int64_t>(start, 0, count);
    int64_t end = std::clamp<int64_t>(start + std::max<int64_t>(length, 0), start, count);
    GtkTextIter anchor, caret;
    gtk_text_buffer_get_iter_at_offset(buffer_, &anchor, static_cast<gint>(start));
    gtk_text_buffer_get_iter_at_offset(buffer_, &caret, static_cast<gint>(end));
    // The caret ends up at the selection's end, as after EM_SETSEL.
    gtk_text_buffer_select_range(buffer_, &caret, &anchor);
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view_), gtk_text_buffer_get_insert(buffer_));
  }

  std::pair<int32_t, int32_t> Selection() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(buffer_, &start, &end);
    return {gtk_text_iter_get_offset(&start), gtk_text_iter_get_offset(&end)};
  }

  // --- Input filter ---

  // Typed, pasted and dropped text: breaks become "\n", a single line takes no break, and
  // past the length limit the rest is refused.
  static void OnInsertText(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length, gpointer data) {
    auto* self = static_cast<RichEditUnit*>(data);
    if (self->loading_) return;
    std::string_view input(text, static_cast<size_t>(length));
    std::string accepted = ToBufferBreaks(input);
    if (!self->multi_lines_) CutAtFirstBreak(accepted);
    bool refused = false;
    if (self->max_length_ > 0) {
      glong room = std::max<glong>(0, self->max_length_ - gtk_text_buffer_get_char_count(buffer));
      if (g_utf8_strlen(accepted.data(), static_cast<gssize>(accepted.size())) > room) {
        accepted.resize(static_cast<size_t>(g_utf8_offset_to_pointer(accepted.data(), room) - accepted.data()));
        refused = true;
      }
    }
    if (accepted == input) return;
    g_signal_stop_emission_by_name(buffer, "insert-text");
    if (refused) gtk_widget_error_bell(self->view_);
    if (accepted.empty()) return;
    // Inserting through `location` keeps it valid for the caller.
    self->loading_ = true;
    gtk_text_buffer_insert(buffer, location, accepted.data(), static_cast<gint>(accepted.size()));
    self->loading_ = false;
  }

  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
    static_cast<RichEditUnit*>(data)->UpdateSelectionShown(true);
    return FALSE;
  }

  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    static_cast<RichEditUnit*>(data)->UpdateSelectionShown(false);
    return FALSE;
  }

  // --- Properties ---

  TypedValue ReadContextType() { return TypedValue::Integer(context_type_); }
  bool WriteContextType(const TypedValue& value) { return Store(value, context_type_); }

  TypedValue ReadContext() { return NewTextValue(ReadContent()); }
  bool WriteContext(const TypedValue& value) {
    auto text = TextOf(value);
    if (!text) return false;
    WriteContent(*text);
    return true;
  }

  TypedValue ReadBorder() { return TypedValue::Integer(border_); }
  bool WriteBorder(const TypedValue& value) {
    if (!Store(value, border_)) return false;
    ApplyStyle();
    return true;
  }

  TypedValue ReadBackColour() { return TypedValue::Integer(static_cast<int32_t>(back_colour_)); }
  bool WriteBackColour(const TypedValue& value) {
    auto colour = IntegerOf(value);
    if (!colour) return false;
    back_colour_ = static_cast<uint32_t>(*colour);
    ApplyStyle();
    return true;
  }

  TypedValue ReadMultiLines() { return TypedValue::Logical(multi_lines_); }
  bool WriteMultiLines(const TypedValue& value) {
    if (!Store(value, multi_lines_)) return false;
    ApplyLayout();
    return true;
  }

  TypedValue ReadAutoNextLine() { return TypedValue::Logical(auto_next_line_); }
  bool WriteAutoNextLine(const TypedValue& value) {
    if (!Store(value, auto_next_line_)) return false;
    ApplyLayout();
    return true;
  }

  TypedValue ReadReadOnly() { return TypedValue::Logical(read_only_); }
  bool WriteReadOnly(const TypedValue& value) {
    if (!Store(value, read_only_)) return false;
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view_), !read_only_);
    return true;
  }

  TypedValue ReadHideSel() { return TypedValue::Logical(hide_sel_); }
  bool WriteHideSel(const TypedValue& value) {
    if (!Store(value, hide_sel_)) return false;
    UpdateSelectionShown(gtk_widget_has_focus(view_));
    return true;
  }

  TypedValue ReadMaxLength() { return TypedValue::Integer(max_length_); }
  bool WriteMaxLength(const TypedValue& value) { return Store(value, max_length_); }

  TypedValue ReadSelStart() { return TypedValue::Integer(Selection().first); }
  bool WriteSelStart(const TypedValue& value) {
    auto start = IntegerOf(value);
    if (!start) return false;
    Select(*start, 0);
    return true;
  }

  TypedValue ReadSelLength() {
    auto [start, end] = Selection();
    return TypedValue::Integer(end - start);
  }
  bool WriteSelLength(const TypedValue& value) {
    auto length = IntegerOf(value);
    if (!length) return false;
    Select(Selection().first, *length);
    return true;
  }

  TypedValue ReadModified() { return TypedValue::Logical(gtk_text_buffer_get_modified(buffer_)); }
  bool WriteModified(const TypedValue& value) {
    auto modified = IntegerOf(value);
    if (!modified) return false;
    gtk_text_buffer_set_modified(buffer_, *modified != 0);
    return true;
  }

  static bool Store(const TypedValue& value, int32_t& field) {
    auto integer = IntegerOf(value);
    if (!integer) return false;
    field = *integer;
    return true;
  }

  static bool Store(const TypedValue& value, bool& field) {
    auto integer = IntegerOf(value);
    if (!integer) return false;
    field = *integer != 0;
    return true;
  }

  GtkWidget* scroller_ = nullptr;
  GtkWidget* view_ = nullptr;
  GtkTextBuffer* buffer_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  int32_t context_type_;
  int32_t border_;
  uint32_t back_colour_;
  bool multi_lines_, auto_next_line_, read_only_, hide_sel_;
  int32_t max_length_;
  bool loading_ = false;  // our own insertions pass the input filter
};

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::RichEdit, RichEditUnit)

}  // namespace runtime::units
