// SPDX-License-Identifier: MIT
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Properties.h"
#include "platform/Services.h"
#include "runtime/core/registry.h"
#include "runtime/richtext/rtf_reader.h"
#include "runtime/richtext/rtf_writer.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/text_views.h"
#include "runtime/units/unit.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

using platform::TypedValue;
namespace property = platform::property::rich_edit;
namespace rt = runtime::richtext;

// Wraps a GTK text view as an editor of formatted text and offers two commands that read and set
// the selection's format. Content passes from RTF or plain text through a document of paragraphs
// and runs into the buffer, where formats live as named tags. Handlers on the buffer filter typed
// text, refuse changes to protected text and format what was inserted, while building_ and
// loading_ mark the unit's own edits. A hidden selection keeps its anchor in a separate mark, so
// the selection is read through SelectionBounds, not straight from the buffer.
int32_t N(platform::Property property) { return static_cast<int32_t>(property); }

// With no break, find gives npos, the largest size_t, so min picks the size and the text stays
// whole.
void CutAtFirstBreak(std::string& text) { text.resize(std::min(text.size(), text.find('\n'))); }

// Content type 1 exchanges RTF; 0 plain text.
constexpr int32_t kRtfContent = 1;

// A face tag's family: the face, then the CJK stand-ins, so Chinese text keeps a Chinese font.
constexpr const char* kFallbackFamilies =
    "SimSun,NSimSun,AR PL UMing CN,Noto Serif CJK SC,Noto Sans CJK SC,WenQuanYi Zen Hei,Droid Sans Fallback,serif";

// The record's face name is cut to this many bytes, at a GBK character boundary, as the
// Windows format record holds no more.
constexpr size_t kMaxRecordFaceBytes = 31;

// Walks whole characters so that a cut does not split one: a byte from 0x81 up starts a two-byte
// character. Sixteen such characters take 32 bytes; with a limit of 31 the walk stops at 30.
std::string CutGbk(std::string_view gbk, size_t limit) {
  size_t i = 0;
  while (i < gbk.size()) {
    size_t width = static_cast<unsigned char>(gbk[i]) >= 0x81 ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  // A text ending in a lone lead byte lets i run one past the end, which min takes back.
  return std::string(gbk.substr(0, std::min(i, gbk.size())));
}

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
    GtkTextIter origin;
    gtk_text_buffer_get_start_iter(buffer_, &origin);
    // Made before UpdateSelectionShown, which may move this mark at once. It has no name, so this
    // pointer is the way to reach it.
    parked_anchor_ = gtk_text_buffer_create_mark(buffer_, nullptr, &origin, FALSE);
    UpdateSelectionShown(false);

    // Connected in the normal order, so it runs before GTK's default handler puts the text in and
    // can still stop or replace it; OnInsertedText, connected after, sees the text already in
    // place.
    g_signal_connect(buffer_, "insert-text", G_CALLBACK(OnInsertText), this);
    g_signal_connect_after(buffer_, "insert-text", G_CALLBACK(OnInsertedText), this);
    g_signal_connect(buffer_, "delete-range", G_CALLBACK(OnDeleteRange), this);
    g_signal_connect(buffer_, "begin-user-action", G_CALLBACK(OnBeginUserAction), this);
    g_signal_connect(buffer_, "mark-set", G_CALLBACK(OnMarkSet), this);
    g_signal_connect(view_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(view_, "focus-out-event", G_CALLBACK(OnFocusOut), this);

    // Content goes first: Select clamps to the character count, so on the empty buffer the
    // template's selection would shrink to 0.
    WriteContent(spec.Text(N(property::Context)));
    Select(spec.Integer(N(property::SelStart)), spec.Integer(N(property::SelLength)));
    SetContent(scroller_);
  }

  ~RichEditUnit() override {
    // The handlers carry this as their data; once they are taken off, a later signal from the
    // buffer or the view cannot reach a destroyed unit.
    g_signal_handlers_disconnect_by_data(buffer_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(css_);
  }

  GtkWidget* FocusWidget() const override { return view_; }

  bool TakesKey(guint keyval, GdkModifierType state) const override {
    return TextViewTakesKey(keyval, state, multi_lines_);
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

  // RTF of the buffer's document (7-bit, so also GBK), or with content type 0 the plain text
  // as GBK, paragraphs joined with "\r\n".
  std::string ReadContent() const {
    if (context_type_ == kRtfContent) return rt::WriteRtf(BufferDocument());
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
    rt::Document document;
    if (context_type_ == kRtfContent) {
      document = rt::ReadRtf(gbk);
    } else {
      std::string utf8 = ToBufferBreaks(ToUtf8(gbk));
      size_t from = 0;
      // Splits at each break and takes the rest when no break is left. The text a, break, break, b
      // gives three paragraphs, the middle one without runs, and an empty text gives one empty
      // paragraph.
      for (;;) {
        size_t to = utf8.find('\n', from);
        std::string line = utf8.substr(from, to == std::string::npos ? std::string::npos : to - from);
        document.paragraphs.emplace_back(line.empty() ? std::vector<rt::Run>{} : std::vector<rt::Run>{{line, {}}});
        if (to == std::string::npos) break;
        from = to + 1;
      }
    }
    if (!multi_lines_ && document.paragraphs.size() > 1) document.paragraphs.resize(1);
    BuildBuffer(document);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer_, &start);
    gtk_text_buffer_place_cursor(buffer_, &start);
    // The mark has right gravity and was pushed to the end by the inserts; left there, a parked
    // selection would span the whole new text.
    gtk_text_buffer_move_mark(buffer_, parked_anchor_, &start);
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view_), gtk_text_buffer_get_insert(buffer_));
    // Comes last, because the inserts above set the modified flag.
    gtk_text_buffer_set_modified(buffer_, FALSE);
  }

  void BuildBuffer(const rt::Document& document) {
    // While this is set the handlers neither filter, protect nor format, so protected text can be
    // replaced and each piece gets just the format Append gives it. The insertion format is
    // dropped too, as its offset belongs to the old text.
    building_ = true;
    insertion_.reset();
    gtk_text_buffer_set_text(buffer_, "", 0);
    for (size_t p = 0; p < document.paragraphs.size(); ++p) {
      const rt::Paragraph& paragraph = document.paragraphs[p];
      for (const rt::Run& run : paragraph.runs) Append(run.text, run.format);
      // The break carries the paragraph's end format as its own tags. The last paragraph has no
      // break, so its end format goes to last_end_ instead.
      if (p + 1 < document.paragraphs.size()) Append("\n", paragraph.end);
    }
    last_end_ = document.paragraphs.empty() ? rt::CharFormat{} : document.paragraphs.back().end;
    building_ = false;
  }

  // Places are kept as character offsets, since tagging makes iterators invalid. The insert moves
  // end past the new text, so the second offset read is the end of the piece.
  void Append(std::string_view utf8, const rt::CharFormat& format) {
    if (utf8.empty()) return;
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer_, &end);
    gint from = gtk_text_iter_get_offset(&end);
    gtk_text_buffer_insert(buffer_, &end, utf8.data(), static_cast<gint>(utf8.size()));
    ApplyFormat(from, gtk_text_iter_get_offset(&end), format);
  }

  // The buffer's runs by format; "\n" ends a paragraph and carries its end format.
  rt::Document BufferDocument() const {
    rt::Document document;
    document.paragraphs.emplace_back();
    GtkTextIter at;
    gtk_text_buffer_get_start_iter(buffer_, &at);
    while (!gtk_text_iter_is_end(&at)) {
      GtkTextIter next = at;
      // Formats change only where a tag starts or ends, so the stretch up to the next toggle has
      // one format, read once at its start. With no toggle left, next lands at the buffer's end
      // and the loop finishes.
      gtk_text_iter_forward_to_tag_toggle(&next, nullptr);
      rt::CharFormat format = FormatAt(at);
      gchar* text = gtk_text_iter_get_slice(&at, &next);
      std::string_view rest(text);
      // A stretch may hold breaks. The text ab, break, cd gives a run ab in the current paragraph,
      // the break's format as that paragraph's end, and a run cd in a new one.
      for (;;) {
        size_t cut = rest.find('\n');
        std::string_view piece = rest.substr(0, cut);
        if (!piece.empty()) document.paragraphs.back().runs.push_back({std::string(piece), format});
        if (cut == std::string_view::npos) break;
        document.paragraphs.back().end = format;
        document.paragraphs.emplace_back();
        rest.remove_prefix(cut + 1);
      }
      g_free(text);
      at = next;
    }
    document.paragraphs.back().end = last_end_;
    return document;
  }

  // --- Formats as text tags, one tag per distinct value; no tag means the default ---

  rt::CharFormat FormatAt(const GtkTextIter& iter) const {
    rt::CharFormat format;
    GSList* tags = gtk_text_iter_get_tags(&iter);
    for (GSList* item = tags; item != nullptr; item = item->next) {
      gchar* name = nullptr;
      // g_object_get returns a copy of the name, so it is freed for each tag below; the list is
      // freed too, but the tags stay with their table.
      g_object_get(item->data, "name", &name, nullptr);
      std::string_view tag(name != nullptr ? name : "");
      // The tag names are where a format is stored: what ApplyFormat writes after the
      // two-character prefix is parsed back here and in Tag, so these places have to change
      // together. A one-letter tag has an empty value.
      std::string value(tag.size() > 2 ? tag.substr(2) : std::string_view{});
      if (tag.starts_with("f:")) {
        format.face = value;
      } else if (tag.starts_with("s:")) {
        format.halfPoints = std::stoi(value);
      } else if (tag.starts_with("o:")) {
        format.offsetHalfPoints = std::stoi(value);
      } else if (tag.starts_with("c:")) {
        format.colour = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
      } else if (tag == "b") {
        format.bold = true;
      } else if (tag == "i") {
        format.italic = true;
      } else if (tag == "u") {
        format.underline = true;
      } else if (tag == "x") {
        format.strikeOut = true;
      } else if (tag == "p") {
        format.protectedText = true;
      }
      g_free(name);
    }
    g_slist_free(tags);
    return format;
  }

  GtkTextTag* Tag(const std::string& name) {
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer_);
    if (GtkTextTag* tag = gtk_text_tag_table_lookup(table, name.c_str())) return tag;
    GtkTextTag* tag = gtk_text_buffer_create_tag(buffer_, name.c_str(), nullptr);
    std::string value = name.size() > 2 ? name.substr(2) : std::string{};
    switch (name[0]) {
      case 'f': {
        std::string families = value == "宋体" ? std::string(kFallbackFamilies) : value + "," + kFallbackFamilies;
        g_object_set(tag, "family", families.c_str(), nullptr);
        break;
      }
      case 's':
        // The name s:21 gives 10.5 points. size-points is a double property read from variable
        // arguments, so dividing by 2.0 also supplies the right type; an int there would be
        // misread.
        g_object_set(tag, "size-points", std::stoi(value) / 2.0, nullptr);
        break;
      case 'o':  // points to pixels at 96 dpi, in Pango units
        // An offset of 6 half points is 3 points or 4 pixels: 6 * 96 / 144 = 4, times PANGO_SCALE.
        // The multiplications come first, so the integer division drops less than one Pango unit.
        g_object_set(tag, "rise", std::stoi(value) * PANGO_SCALE * 96 / 144, nullptr);
        break;
      case 'c': {
        GdkRGBA rgba = ToRgba(static_cast<uint32_t>(std::stoul(value, nullptr, 16)), kWindowTextColour);
        g_object_set(tag, "foreground-rgba", &rgba, nullptr);
        break;
      }
      case 'b':
        g_object_set(tag, "weight", PANGO_WEIGHT_BOLD, nullptr);
        break;
      case 'i':
        g_object_set(tag, "style", PANGO_STYLE_ITALIC, nullptr);
        break;
      case 'u':
        g_object_set(tag, "underline", PANGO_UNDERLINE_SINGLE, nullptr);
        break;
      case 'x':
        g_object_set(tag, "strikethrough", TRUE, nullptr);
        break;
      default:  // protection is not drawn
        break;
    }
    return tag;
  }

  // The range is cleared first so that no value of the old format survives beside the new one.
  // Only values that differ from the defaults get a tag, so text in the default format ends up
  // with none.
  void ApplyFormat(gint from, gint to, const rt::CharFormat& format) {
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer_, &start, from);
    gtk_text_buffer_get_iter_at_offset(buffer_, &end, to);
    gtk_text_buffer_remove_all_tags(buffer_, &start, &end);
    const rt::CharFormat defaults;
    std::vector<std::string> names;
    if (format.face != defaults.face) names.push_back("f:" + format.face);
    if (format.halfPoints != defaults.halfPoints) names.push_back("s:" + std::to_string(format.halfPoints));
    if (format.offsetHalfPoints != 0) names.push_back("o:" + std::to_string(format.offsetHalfPoints));
    if (format.colour) {
      char hex[16];
      // The fixed width gives one colour one name, so 0xff is c:0000ff each time and finds its tag
      // again.
      std::snprintf(hex, sizeof hex, "c:%06x", *format.colour & 0xffffffu);
      names.emplace_back(hex);
    }
    if (format.bold) names.emplace_back("b");
    if (format.italic) names.emplace_back("i");
    if (format.underline) names.emplace_back("u");
    if (format.strikeOut) names.emplace_back("x");
    if (format.protectedText) names.emplace_back("p");
    for (const std::string& name : names) gtk_text_buffer_apply_tag(buffer_, Tag(name), &start, &end);
  }

  // What text inserted between `before` and `after` takes: the character before it in the
  // paragraph, else the one after it (or the paragraph mark), else the last paragraph's end.
  rt::CharFormat NeighbourFormat(const GtkTextIter& before, const GtkTextIter& after) const {
    // At a paragraph's start the character before is the previous paragraph's break, whose format
    // must not carry over. After an insertion the two iterators lie on either side of the new
    // text, so its own tags are not consulted.
    if (!gtk_text_iter_starts_line(&before)) {
      GtkTextIter previous = before;
      gtk_text_iter_backward_char(&previous);
      return FormatAt(previous);
    }
    if (!gtk_text_iter_is_end(&after)) return FormatAt(after);
    return last_end_;
  }

  // The format typed text takes at the caret.
  rt::CharFormat TypingFormat() const {
    if (insertion_) return *insertion_;
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer_, &caret, gtk_text_buffer_get_insert(buffer_));
    return NeighbourFormat(caret, caret);
  }

  bool RangeIsProtected(const GtkTextIter& start, const GtkTextIter& end) const {
    GtkTextTag* tag = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer_), "p");
    if (tag == nullptr) return false;
    // If the start is unprotected, the next toggle of this tag can only begin protection. For a
    // range 3 to 8, protection from 5 gives 5 < 8 and true; protection from 8 lies outside and
    // gives false.
    if (gtk_text_iter_has_tag(&start, tag)) return true;
    GtkTextIter next = start;
    return gtk_text_iter_forward_to_tag_toggle(&next, tag) && gtk_text_iter_compare(&next, &end) < 0;
  }

 public:
  // The selection's format: its first character's, or what typing would take.
  rt::CharFormat SelectionFormat() const {
    GtkTextIter start, end;
    if (!SelectionBounds(&start, &end)) return TypingFormat();
    return FormatAt(start);
  }

  // Gives every run of the selection the result of `change` on its format; an empty selection
  // changes what is typed next.
  template <typename Change>
  void ChangeSelectionFormat(Change change) {
    GtkTextIter start, end;
    if (!SelectionBounds(&start, &end)) {
      insertion_ = change(TypingFormat());
      // SelectionBounds fills start even when the selection is empty, so the caret's offset can be
      // taken from it.
      insertion_offset_ = gtk_text_iter_get_offset(&start);
      // An empty buffer has no text to hold a format, so it also goes to last_end_, which
      // NeighbourFormat falls back on and BufferDocument writes out.
      if (gtk_text_buffer_get_char_count(buffer_) == 0) last_end_ = *insertion_;
      return;
    }
    struct Span {
      gint from, to;
      rt::CharFormat format;
    };
    // The spans are gathered before one is changed, as ApplyFormat would alter the toggles this
    // walk follows and invalidate its iterators. Offsets stay good because tagging leaves the
    // character count alone.
    std::vector<Span> spans;
    for (GtkTextIter at = start; gtk_text_iter_compare(&at, &end) < 0;) {
      GtkTextIter next = at;
      gtk_text_iter_forward_to_tag_toggle(&next, nullptr);
      if (gtk_text_iter_compare(&next, &end) > 0) next = end;
      spans.push_back({gtk_text_iter_get_offset(&at), gtk_text_iter_get_offset(&next), change(FormatAt(at))});
      at = next;
    }
    // A selection that reaches the buffer's end takes in the last paragraph's end, which no
    // character stands for.
    if (gtk_text_iter_is_end(&end)) last_end_ = change(last_end_);
    for (const Span& span : spans) ApplyFormat(span.from, span.to, span.format);
  }

 private:
  // --- Look and layout ---

  void ApplyStyle() {
    std::string text = CssColour(platform::kAutomaticColour, kWindowTextColour);
    std::string back = CssColour(back_colour_, kWindowColour);
    std::string css;
    css += "textview, textview text { background-color: " + back + "; color: " + text +
           "; font-family: " + kFontFamilies + "; font-size: " + std::to_string(kFontPoints) + "pt; }\n";
    css += "scrolledwindow { border-radius: 0; background-color: " + back + "; }\n";
    css += std::string("scrolledwindow.frame { border: 1px solid ") + kBorderColour + "; }\n";
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
    // A shadow type other than none gives the scrolled window its frame class, which the border
    // rule above matches, so border_ switches the line on and off.
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller_), border_ != 0 ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
  }

  void ApplyLayout() {
    // Wrapping needs both flags. A wrapping view gets no horizontal bar, as its lines fit the
    // width, while a multi-line view without wrapping shows one when a line is too long.
    bool wraps = multi_lines_ && auto_next_line_;
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view_), wraps ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    // A single line scrolls with the caret but shows no bars.
    GtkPolicyType horizontal = !multi_lines_ ? GTK_POLICY_EXTERNAL : wraps ? GTK_POLICY_NEVER : GTK_POLICY_AUTOMATIC;
    GtkPolicyType vertical = multi_lines_ ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), horizontal, vertical);
  }

  // With HideSel the selection stays but is not drawn while the editor lacks the focus. The
  // view would draw selected text in the selection's colours whatever its runs' colours, so the
  // selection is parked instead: its anchor kept in a mark, the buffer's own selection
  // collapsed onto the caret. The caret itself does not move.
  void UpdateSelectionShown(bool focused) {
    GtkTextMark* bound = gtk_text_buffer_get_selection_bound(buffer_);
    GtkTextIter at;
    // Testing parked_ makes repeated calls harmless: a second focus-out must not copy the
    // collapsed bound over the saved anchor.
    if (hide_sel_ && !focused && !parked_) {
      gtk_text_buffer_get_iter_at_mark(buffer_, &at, bound);
      gtk_text_buffer_move_mark(buffer_, parked_anchor_, &at);
      gtk_text_buffer_get_iter_at_mark(buffer_, &at, gtk_text_buffer_get_insert(buffer_));
      gtk_text_buffer_move_mark(buffer_, bound, &at);
      parked_ = true;
    } else if (parked_ && (focused || !hide_sel_)) {
      gtk_text_buffer_get_iter_at_mark(buffer_, &at, parked_anchor_);
      // Moving the bound alone brings the selection back with the caret where it is. OnMarkSet
      // reacts to the insert mark only, so the insertion format survives this.
      gtk_text_buffer_move_mark(buffer_, bound, &at);
      parked_ = false;
    }
  }

  // The selection, parked or not; false when it is empty.
  bool SelectionBounds(GtkTextIter* start, GtkTextIter* end) const {
    if (!parked_) return gtk_text_buffer_get_selection_bounds(buffer_, start, end);
    gtk_text_buffer_get_iter_at_mark(buffer_, start, gtk_text_buffer_get_insert(buffer_));
    gtk_text_buffer_get_iter_at_mark(buffer_, end, parked_anchor_);
    gtk_text_iter_order(start, end);
    return !gtk_text_iter_equal(start, end);
  }

  // --- Selection, in characters ---

  void Select(int64_t start, int64_t length) {
    int64_t count = gtk_text_buffer_get_char_count(buffer_);
    // Requests out of range are trimmed, not refused, and the sum is made in 64 bits so that two
    // 32-bit values cannot overflow it. With 10 characters, start 8 and length 5 give 8 to 10, and
    // a negative length gives an empty selection at the start.
    start = std::clamp<int64_t>(start, 0, count);
    int64_t end = std::clamp<int64_t>(start + std::max<int64_t>(length, 0), start, count);
    GtkTextIter anchor, caret;
    gtk_text_buffer_get_iter_at_offset(buffer_, &anchor, static_cast<gint>(start));
    gtk_text_buffer_get_iter_at_offset(buffer_, &caret, static_cast<gint>(end));
    // The caret ends up at the selection's end, as after EM_SETSEL.
    if (parked_) {
      // This puts both of the buffer's own marks on the caret, so nothing is drawn as selected;
      // the real anchor goes to the parked mark.
      gtk_text_buffer_place_cursor(buffer_, &caret);
      gtk_text_buffer_move_mark(buffer_, parked_anchor_, &anchor);
    } else {
      gtk_text_buffer_select_range(buffer_, &caret, &anchor);
    }
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view_), gtk_text_buffer_get_insert(buffer_));
  }

  std::pair<int32_t, int32_t> Selection() const {
    GtkTextIter start, end;
    SelectionBounds(&start, &end);
    return {gtk_text_iter_get_offset(&start), gtk_text_iter_get_offset(&end)};
  }

  // --- Input filter ---

  // Typed, pasted and dropped text: breaks become "\n", a single line takes no break, and
  // past the length limit the rest is refused.
  static void OnInsertText(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length, gpointer data) {
    auto* self = static_cast<RichEditUnit*>(data);
    // loading_ covers the nested insert below, which has been filtered already. OnInsertedText
    // does not test it, so that text is still formatted.
    if (self->loading_ || self->building_) return;
    // Typing into or after protected text, or in an action that deleting it refused, is refused.
    if (self->refused_in_action_ || self->InsertionFormatAt(*location).protectedText) {
      self->Refuse(buffer, "insert-text");
      return;
    }
    std::string_view input(text, static_cast<size_t>(length));
    std::string accepted = ToBufferBreaks(input);
    if (!self->multi_lines_) CutAtFirstBreak(accepted);
    bool refused = false;
    if (self->max_length_ > 0) {
      // Counted in characters, not bytes. With a limit of 10 and 8 present, room is 2, so a paste
      // of 5 keeps its first 2 and rings the bell. Content set by the program may already exceed
      // the limit, which max turns into a room of 0.
      glong room = std::max<glong>(0, self->max_length_ - gtk_text_buffer_get_char_count(buffer));
      if (g_utf8_strlen(accepted.data(), static_cast<gssize>(accepted.size())) > room) {
        // The pointer difference is a byte count that ends on a character boundary, so no UTF-8
        // sequence is split.
        accepted.resize(static_cast<size_t>(g_utf8_offset_to_pointer(accepted.data(), room) - accepted.data()));
        refused = true;
      }
    }
    // With nothing to change, the default handler inserts the text. Otherwise the emission is
    // stopped and the accepted text goes in through an insert of its own.
    if (accepted == input) return;
    g_signal_stop_emission_by_name(buffer, "insert-text");
    if (refused) gtk_widget_error_bell(self->view_);
    if (accepted.empty()) return;
    // Inserting through `location` keeps it valid for the caller.
    self->loading_ = true;
    gtk_text_buffer_insert(buffer, location, accepted.data(), static_cast<gint>(accepted.size()));
    self->loading_ = false;
  }

  void Refuse(GtkTextBuffer* buffer, const char* signal) {
    g_signal_stop_emission_by_name(buffer, signal);
    // Typing over a selection deletes it and then inserts. When the deletion is refused, this flag
    // refuses the insertion as well, or the typed text would go in although the selection stayed;
    // the next user action clears it.
    refused_in_action_ = true;
    gtk_widget_error_bell(view_);
  }

  rt::CharFormat InsertionFormatAt(const GtkTextIter& location) const {
    // Text can also arrive away from the caret, by a drop for instance, so the insertion format
    // counts only at its own offset.
    if (insertion_ && gtk_text_iter_get_offset(&location) == insertion_offset_) return *insertion_;
    return NeighbourFormat(location, location);
  }

  // Inserted text takes the insertion format or its neighbour's; `location` is its end now.
  static void OnInsertedText(GtkTextBuffer*, GtkTextIter* location, gchar* text, gint length, gpointer data) {
    auto* self = static_cast<RichEditUnit*>(data);
    if (self->building_) return;
    gint to = gtk_text_iter_get_offset(location);
    // length is in bytes while offsets are in characters: 3 Chinese characters take 9 bytes in
    // UTF-8, so with to at 12, from is 9 and not 3.
    gint from = to - static_cast<gint>(g_utf8_strlen(text, length));
    GtkTextIter start = *location;
    gtk_text_iter_set_offset(&start, from);
    rt::CharFormat format = self->NeighbourFormat(start, *location);
    if (self->insertion_ && from == self->insertion_offset_) {
      format = *self->insertion_;
      // Typing pushes the caret along without a mark-set signal, so the offset is carried forward
      // here and the next character takes the same format.
      self->insertion_offset_ = to;
    }
    self->ApplyFormat(from, to, format);
    // Applying tags invalidates iterators; the caller's must stay usable.
    gtk_text_buffer_get_iter_at_offset(self->buffer_, location, to);
  }

  static void OnDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, gpointer data) {
    auto* self = static_cast<RichEditUnit*>(data);
    // Content the unit builds itself may replace protected text; the check is for other deletions,
    // such as the user's. It runs before the default handler, so stopping the signal leaves the
    // text in place.
    if (self->building_ || self->loading_) return;
    if (self->RangeIsProtected(*start, *end)) self->Refuse(buffer, "delete-range");
  }

  static void OnBeginUserAction(GtkTextBuffer*, gpointer data) { static_cast<RichEditUnit*>(data)->refused_in_action_ = false; }

  // The insertion format lasts until the caret moves elsewhere.
  static void OnMarkSet(GtkTextBuffer* buffer, GtkTextIter* location, GtkTextMark* mark, gpointer data) {
    auto* self = static_cast<RichEditUnit*>(data);
    if (mark != gtk_text_buffer_get_insert(buffer) || !self->insertion_) return;
    if (gtk_text_iter_get_offset(location) != self->insertion_offset_) self->insertion_.reset();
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
  // Paragraphs already in the buffer stay. The new value counts for the layout now and for text
  // typed or written later.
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
    // Applied at once, by whether the view has the focus now, instead of waiting for the next
    // focus change.
    UpdateSelectionShown(gtk_widget_has_focus(view_));
    return true;
  }

  TypedValue ReadMaxLength() { return TypedValue::Integer(max_length_); }
  // A lower limit does not shorten the text that is there; it only holds back further typing. A
  // value of 0 or less means no limit.
  bool WriteMaxLength(const TypedValue& value) { return Store(value, max_length_); }

  TypedValue ReadSelStart() { return TypedValue::Integer(Selection().first); }
  bool WriteSelStart(const TypedValue& value) {
    auto start = IntegerOf(value);
    if (!start) return false;
    // This collapses the selection, so a program that wants a range sets the start first and the
    // length after; the other order loses the length.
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
  bool loading_ = false;   // our own insertions pass the input filter
  bool parked_ = false;    // the selection is hidden: its anchor is parked_anchor_
  GtkTextMark* parked_anchor_ = nullptr;
  bool building_ = false;  // the program's content goes in as it is
  bool refused_in_action_ = false;
  std::optional<rt::CharFormat> insertion_;  // what typing at insertion_offset_ takes
  gint insertion_offset_ = 0;
  rt::CharFormat last_end_;  // the last paragraph's end format
};

// Gives nullptr when the value is not a rich edit or no unit of this class is found under its ids,
// so callers test the result before use.
RichEditUnit* EditorOf(const TypedValue& unit) {
  if (unit.type != platform::TypeCode::RichEdit) return nullptr;
  return dynamic_cast<RichEditUnit*>(FindUnit(unit.UnitWindow(), unit.UnitOf()));
}

// A new record the receiver releases, with its face name.
TypedValue GetSelCharFormat(int32_t count, const TypedValue* args) {
  RichEditUnit* editor = EditorOf(ArgumentAt(count, args, 0));
  if (editor == nullptr) return TypedValue::Format(nullptr);
  rt::CharFormat format = editor->SelectionFormat();
  auto* record = static_cast<platform::CharFormat*>(platform::RuntimeAlloc(sizeof(platform::CharFormat)));
  std::string face = ToGbk(format.face);
  record->fontName = static_cast<char*>(platform::RuntimeAlloc(face.size() + 1));
  std::memcpy(record->fontName, face.c_str(), face.size() + 1);
  // Whole points, truncated, as twips / 20.
  record->size = format.halfPoints / 2;
  // Integer division truncates toward zero here as well: an offset of -3 half points reads as -1,
  // just as a size of 21 reads as 10.
  record->offset = format.offsetHalfPoints / 2;
  auto bit = [](bool on, platform::CharEffect effect) { return on ? static_cast<uint32_t>(effect) : 0u; };
  record->effects = bit(format.bold, platform::kEffectBold) | bit(format.italic, platform::kEffectItalic) |
                    bit(format.underline, platform::kEffectUnderline) |
                    bit(format.strikeOut, platform::kEffectStrikeOut) |
                    bit(format.protectedText, platform::kEffectProtected);
  // A run without a colour of its own reports the automatic colour, which SetSelCharFormat turns
  // back into no colour.
  record->colour = format.colour.value_or(platform::kAutomaticColour);
  return TypedValue::Format(record);
}

TypedValue SetSelCharFormat(int32_t count, const TypedValue* args) {
  RichEditUnit* editor = EditorOf(ArgumentAt(count, args, 0));
  TypedValue argument = ArgumentAt(count, args, 1);
  const platform::CharFormat* record = argument.type == platform::TypeCode::CharFormat ? argument.AsFormat() : nullptr;
  if (editor == nullptr || record == nullptr) return TypedValue::Logical(false);
  // An absent or empty name leaves each run its own face, while the other values of the record
  // replace what the runs have.
  std::optional<std::string> face;
  if (record->fontName != nullptr && record->fontName[0] != '\0') {
    face = ToUtf8(CutGbk(record->fontName, kMaxRecordFaceBytes));
  }
  // The record counts whole points and the formats half points, so 12 becomes 24. The product is
  // made in 64 bits so that a huge size is clamped instead of overflowing.
  int half_points = std::clamp<int64_t>(int64_t{record->size} * 2, rt::kMinHalfPoints, rt::kMaxHalfPoints);
  int offset = std::clamp<int64_t>(int64_t{record->offset} * 2, -rt::kMaxOffsetHalfPoints, rt::kMaxOffsetHalfPoints);
  uint32_t effects = record->effects;
  std::optional<uint32_t> colour;
  if (record->colour != platform::kAutomaticColour) colour = record->colour & 0xffffffu;
  editor->ChangeSelectionFormat([&](rt::CharFormat format) {
    if (face) format.face = *face;
    format.halfPoints = half_points;
    format.offsetHalfPoints = offset;
    format.bold = (effects & platform::kEffectBold) != 0;
    format.italic = (effects & platform::kEffectItalic) != 0;
    format.underline = (effects & platform::kEffectUnderline) != 0;
    format.strikeOut = (effects & platform::kEffectStrikeOut) != 0;
    format.protectedText = (effects & platform::kEffectProtected) != 0;
    format.colour = colour;
    return format;
  });
  return TypedValue::Logical(true);
}

// The lambda runs when this constant is initialised at program start, and that is what registers
// the two commands; the value itself only gives the call a place to stand.
const bool registered_format_commands = [] {
  RegisterLibraryCommand(platform::command::GetSelCharFormat, GetSelCharFormat);
  RegisterLibraryCommand(platform::command::SetSelCharFormat, SetSelCharFormat);
  return true;
}();

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::RichEdit, RichEditUnit)

}  // namespace runtime::units
