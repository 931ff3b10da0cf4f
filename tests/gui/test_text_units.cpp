// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Events.h"
#include "platform/Ids.h"
#include "platform/Properties.h"
#include "platform/Services.h"
#include "runtime/core/gbk.h"
#include "runtime/richtext/rtf_reader.h"
#include "runtime/units/common_dlg.h"
#include "tests/gui/harness/gui_harness.h"

namespace {

using platform::Property;
using platform::TypeCode;
using platform::TypedValue;
using platform::UnitId;
using platform::WindowId;
namespace rich = platform::property::rich_edit;
namespace edit = platform::property::edit_box;
namespace dlg = platform::property::common_dlg;

constexpr UnitId kEditor = UnitId::超级编辑框1;
constexpr UnitId kEditBox = UnitId::编辑框1;
constexpr UnitId kDialog = UnitId::通用对话框2;

// Template settings are keyed by the property's number, so the enum value has to be cast.
int32_t N(Property property) { return static_cast<int32_t>(property); }

// The close handler is a plain function with no object to keep a count in, so the count lives here
// and the fixture resets it.
int close_requests = 0;

// Counts the request and keeps the window.
TypedValue OnMayClose(int32_t, const TypedValue*) {
  ++close_requests;
  return TypedValue::Logical(false);
}

// A text property as it reads: nothing for an absent text.
std::optional<std::string> ReadText(UnitId unit, Property property) {
  TypedValue value = platform::ReadUnitProperty(WindowId::Start, unit, property);
  // This expects rather than asserts, because gtest's fatal assertions cannot be used in a
  // function that returns a value.
  EXPECT_EQ(value.type, TypeCode::Text);
  if (value.AsText() == nullptr) return std::nullopt;
  // The text handed out by the property read belongs to the caller, so it is copied first and the
  // block is then given back to the runtime.
  std::string text(value.AsText());
  platform::RuntimeFree(value.AsText());
  return text;
}

// The editor's RTF content as its plain text in GBK, breaks as "\r\n"; nothing when empty.
std::optional<std::string> ReadNote() {
  std::optional<std::string> rtf = ReadText(kEditor, platform::property::rich_edit::Context);
  // The content has to read as RTF even for an empty note. So "nothing" in the result comes from
  // the empty plain text further down, not from an absent property.
  EXPECT_TRUE(rtf && runtime::richtext::LooksLikeRtf(*rtf));
  if (!rtf) return std::nullopt;
  std::string plain;
  for (char c : runtime::richtext::PlainText(runtime::richtext::ReadRtf(*rtf))) {
    // The reader gives a break as "\n" alone, so "a\nb" becomes "a\r\nb" here.
    if (c == '\n') plain += '\r';
    plain += c;
  }
  if (plain.empty()) return std::nullopt;
  return runtime::Utf8ToGbk(plain);
}

// The text must already be in GBK; a null pointer writes an absent text. The result tells whether
// the unit accepted the write, and tests use it to check that a value of the wrong type is
// refused.
bool WriteText(UnitId unit, Property property, const char* gbk) {
  return platform::WriteUnitProperty(WindowId::Start, unit, property, TypedValue::Text(gbk));
}

int32_t ReadInteger(UnitId unit, Property property) {
  return platform::ReadUnitProperty(WindowId::Start, unit, property).AsInteger();
}

bool WriteInteger(UnitId unit, Property property, int32_t value) {
  return platform::WriteUnitProperty(WindowId::Start, unit, property, TypedValue::Integer(value));
}

std::string Gbk(std::string_view utf8) { return runtime::Utf8ToGbk(utf8); }

// The note editor as the start window's template sets it up, an edit box below it and the
// save dialog.
runtime::WindowTemplate MakeSpec() {
  // Builds the window that the tests share. The editor and the edit box are its two tab stops,
  // which is why Tab in the editor is expected to land in the edit box.
  runtime::WindowTemplate window = gui::MakeWindow(640, 400);
  auto editor = gui::MakeUnit(TypeCode::RichEdit, kEditor, 5, 32, 531, 336);
  editor.tabStop = true;
  editor.settings = {{N(rich::ContextType), int64_t{1}}, {N(rich::Context), std::string{}},
                     {N(rich::Border), int64_t{0}},      {N(rich::BackColor), int64_t{0xff000000}},
                     {N(rich::AllowMultiLines), int64_t{1}}, {N(rich::AutoNextLine), int64_t{1}},
                     {N(rich::ReadOnly), int64_t{0}},    {N(rich::HideSel), int64_t{1}},
                     {N(rich::MaxAllowLength), int64_t{0}}, {N(rich::SelStart), int64_t{0}},
                     {N(rich::SelLength), int64_t{0}}};
  auto box = gui::MakeUnit(TypeCode::EditBox, kEditBox, 5, 372, 281, 20);
  box.tabStop = true;
  box.settings = {{N(edit::Content), std::string("http://127.0.0.1/ticker.txt")},
                  {N(edit::BorderStyle), int64_t{1}}, {N(edit::TextColour), int64_t{0}},
                  {N(edit::BackColour), int64_t{0xffffff}}, {N(edit::MultiLine), int64_t{0}},
                  {N(edit::ScrollBars), int64_t{0}},  {N(edit::MaxLength), int64_t{0}},
                  {N(edit::InputMode), int64_t{0}}};
  auto dialog = gui::MakeUnit(TypeCode::CommonDlg, kDialog, 136, 0, 26, 26);
  // Three of the flags are set: FileMustExist, ConfirmOverwrite and PathMustExist. The test of the
  // template settings expects exactly these in DialogFlags, so the two have to change together.
  dialog.settings = {{N(dlg::Kind), int64_t{1}},
                     {N(dlg::Title), std::string{}},
                     {N(dlg::FileName), std::string{}},
                     {N(dlg::Filter), Gbk("文本文件（*.txt）|*.txt|\r\n写字板文件（*.rtf）|*.rtf|")},
                     {N(dlg::FilterIndex), int64_t{0}},
                     {N(dlg::InitialDirectory), std::string{}},
                     {N(dlg::DefaultExtension), Gbk("文本文件（*.txt）|*.txt|")},
                     {N(dlg::PromptToCreate), int64_t{0}},
                     {N(dlg::FileMustExist), int64_t{1}},
                     {N(dlg::ConfirmOverwrite), int64_t{1}},
                     {N(dlg::PathMustExist), int64_t{1}},
                     {N(dlg::KeepCurrentDirectory), int64_t{0}}};
  window.units = {dialog, editor, box};
  // The handler has to be in the template before the form is built from it. It refuses the close,
  // so a test can still read the units after Esc.
  gui::Bind(window, UnitId::Window, platform::event::window::MayClose, &OnMayClose);
  return window;
}

// The cast to unsigned char comes first because a plain char may be negative and would widen to a
// huge code. Each byte is taken as one character, so the keys typed must be ASCII.
guint KeyvalOf(char c) { return gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c))); }

// Holds a live form built from MakeSpec, so each test starts with fresh units. The helpers act on
// it as a user would, with keys, clipboard and focus, while the free functions above reach the
// same units through the property calls.
class TextUnits : public testing::Test {
 protected:
  // The body runs after the members are built, so a request made while the form was being set up
  // would not count either.
  TextUnits() { close_requests = 0; }

  GtkWidget* EditorView() { return form_.unit(kEditor).FocusWidget(); }
  GtkTextBuffer* Buffer() { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(EditorView())); }

  // The window takes the focus before the widget, since a GTK widget has the focus only when its
  // window has it too. The assertion at the end leaves just this helper; the calling test goes on.
  void FocusOn(UnitId unit) {
    gui::Focus(form_.window());
    gtk_widget_grab_focus(form_.unit(unit).FocusWidget());
    gui::Settle();
    ASSERT_TRUE(gtk_widget_has_focus(form_.unit(unit).FocusWidget()));
  }

  static void Type(std::string_view keys) {
    for (char c : keys) gui::TapKey(KeyvalOf(c));
    gui::Settle();
  }

  // GTK delivers a paste asynchronously, so the text may not be there on return. Callers pump
  // events until it shows.
  static void Paste(const char* utf8) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), utf8, -1);
    gui::TapKey(GDK_KEY_v, {GDK_KEY_Control_L});
  }

  // The buffer's selected text (UTF-8), as the user sees it selected.
  std::string SelectedText() {
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(Buffer(), &start, &end);
    // GTK hands over a new string, so it is copied and freed. With no selection both ends coincide
    // and the result is empty.
    gchar* text = gtk_text_buffer_get_text(Buffer(), &start, &end, TRUE);
    std::string result(text);
    g_free(text);
    return result;
  }

  // Pixels drawn in a colour (not black, white or grey) over the first `chars` characters
  // of the first line, read back from the screen: the selection is the only colour there.
  int ColouredPixels(int chars) {
    // The rectangle is carried from buffer to widget coordinates, then to the window, then to the
    // screen, because the picture is taken from the root window. The characters must all lie on
    // the first line.
    GtkTextView* view = GTK_TEXT_VIEW(EditorView());
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(Buffer(), &start, 0);
    gtk_text_buffer_get_iter_at_offset(Buffer(), &end, chars);
    GdkRectangle first, last;
    gtk_text_view_get_iter_location(view, &start, &first);
    // The location of the position after the last character gives the right edge of the area, so
    // the width is the difference of the two left edges.
    gtk_text_view_get_iter_location(view, &end, &last);
    int x0, y0, x1, y1;
    gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_WIDGET, first.x, first.y, &x0, &y0);
    gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_WIDGET, last.x, last.y + first.height, &x1, &y1);
    int left, top;
    gtk_widget_translate_coordinates(EditorView(), GTK_WIDGET(form_.form().window()), x0, y0, &left, &top);
    int origin_x, origin_y;
    gdk_window_get_origin(form_.window(), &origin_x, &origin_y);
    int width = x1 - x0, height = y1 - y0;
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    // A failed measurement gives -1, which satisfies neither "more than 0" nor "equal to 0", so it
    // cannot pass for an answer in the callers.
    if (width <= 0 || height <= 0) return -1;
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin_x + left, origin_y + top, width, height);
    if (shot == nullptr) return -1;
    int coloured = 0;
    // Rows of a pixbuf may be padded, so the stride is used to step from row to row and not width
    // times channels.
    int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_read_pixels(shot);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const guchar* p = pixels + y * stride + x * channels;
        // Greys have equal channels, so their spread is 0: (120, 120, 120) is not counted, while
        // (50, 100, 200) has a spread of 150 and is. The margin of 60 leaves out faint tints.
        if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) ++coloured;
      }
    }
    g_object_unref(shot);
    return coloured;
  }

  // Members are built in the order they are declared, and form_ is built from spec_, so spec_ has
  // to stay first.
  runtime::WindowTemplate spec_ = MakeSpec();
  gui::FormUnderTest form_{spec_};
};

// --- The note editor ---

TEST_F(TextUnits, EditorStartsEmptyAndUnmodified) {
  EXPECT_EQ(ReadNote(), std::nullopt);
  EXPECT_EQ(ReadInteger(kEditor, rich::Modified), 0);
  EXPECT_EQ(ReadInteger(kEditor, rich::ContextType), 1);
}

TEST_F(TextUnits, UserEditsSetModifiedAndCaretMovesDoNot) {
  struct Case {
    const char* name;
    int32_t caret;
    guint key;
    bool ctrl;
    const char* clipboard;
    const char* expected;
    bool modifies;
  };
  const Case cases[] = {
      {"typing", 3, GDK_KEY_x, false, nullptr, "abcx", true},
      {"backspace", 3, GDK_KEY_BackSpace, false, nullptr, "ab", true},
      {"delete", 0, GDK_KEY_Delete, false, nullptr, "bc", true},
      {"paste", 1, GDK_KEY_v, true, "zz", "azzbc", true},
      {"caret move", 1, GDK_KEY_Right, false, nullptr, "abc", false},
      {"select all", 1, GDK_KEY_a, true, nullptr, "abc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing the content also clears Modified, so each row starts from 0 though all of them share
    // one form.
    ASSERT_TRUE(WriteText(kEditor, rich::Context, "abc"));
    ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, c.caret));
    ASSERT_EQ(ReadInteger(kEditor, rich::Modified), 0);
    FocusOn(kEditor);
    if (c.clipboard != nullptr) gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), c.clipboard, -1);
    gui::TapKey(c.key, c.ctrl ? std::vector<guint>{GDK_KEY_Control_L} : std::vector<guint>{});
    // The polling is for the paste, which arrives later than the key. The comparison after it
    // reports the actual text if the expected one never came.
    EXPECT_TRUE(gui::PumpUntil([&] { return ReadNote() == c.expected; },
                               std::chrono::seconds(3)));
    EXPECT_EQ(ReadNote(), c.expected);
    EXPECT_EQ(ReadInteger(kEditor, rich::Modified), c.modifies ? 1 : 0);
  }
}

TEST_F(TextUnits, ContentWriteReplacesTextAndClearsModified) {
  FocusOn(kEditor);
  // Typing makes the note modified first, so the 0 expected after the write is a real change.
  Type("hello");
  ASSERT_EQ(ReadNote(), "hello");
  ASSERT_EQ(ReadInteger(kEditor, rich::Modified), 1);

  ASSERT_TRUE(WriteText(kEditor, rich::Context, "new note"));
  EXPECT_EQ(ReadNote(), "new note");
  EXPECT_EQ(ReadInteger(kEditor, rich::Modified), 0);
  // The caret is at the start: typing goes in front.
  Type("x");
  EXPECT_EQ(ReadNote(), "xnew note");

  // An absent text is the empty text.
  ASSERT_TRUE(WriteText(kEditor, rich::Context, nullptr));
  EXPECT_EQ(ReadNote(), std::nullopt);
  EXPECT_EQ(ReadInteger(kEditor, rich::Modified), 0);

  // The content takes a text, so an integer is refused.
  EXPECT_FALSE(WriteInteger(kEditor, rich::Context, 5));
}

TEST_F(TextUnits, ModifiedCanBeWritten) {
  ASSERT_TRUE(WriteInteger(kEditor, rich::Modified, 1));
  EXPECT_EQ(ReadInteger(kEditor, rich::Modified), 1);
  // Modified takes a logical value as well as an integer.
  ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kEditor, rich::Modified, TypedValue::Logical(false)));
  EXPECT_EQ(ReadInteger(kEditor, rich::Modified), 0);
}

TEST_F(TextUnits, ParagraphBreaksReadAsCrLf) {
  struct Case {
    const char* written;
    std::optional<std::string> read;
  };
  // All three kinds of break are read as one and the same. The fourth row shows that breaks at the
  // very start and end are neither dropped nor added.
  const Case cases[] = {
      {"one\r\ntwo", "one\r\ntwo"},
      {"one\ntwo", "one\r\ntwo"},
      {"one\rtwo", "one\r\ntwo"},
      {"\r\n\r\nend\r\n", "\r\n\r\nend\r\n"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_TRUE(WriteText(kEditor, rich::Context, c.written));
    EXPECT_EQ(ReadNote(), c.read);
  }
}

TEST_F(TextUnits, EnterInsertsOneParagraphBreak) {
  struct Case {
    guint key;
    int32_t multi_lines;
    const char* expected;
    int32_t caret;
  };
  // The caret stands between "a" and "b". With several lines the break moves it from 1 to 2,
  // though the break reads as two bytes; with a single line both text and caret stay as they were.
  const Case cases[] = {
      {GDK_KEY_Return, 1, "a\r\nb", 2},
      {GDK_KEY_KP_Enter, 1, "a\r\nb", 2},
      {GDK_KEY_Return, 0, "ab", 1},  // a single line takes no break
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", multi-line " << c.multi_lines);
    ASSERT_TRUE(WriteInteger(kEditor, rich::AllowMultiLines, c.multi_lines));
    ASSERT_TRUE(WriteText(kEditor, rich::Context, "ab"));
    ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, 1));
    FocusOn(kEditor);
    gui::TapKey(c.key);
    gui::Settle();
    EXPECT_EQ(ReadNote(), c.expected);
    // The break counts as one character.
    EXPECT_EQ(ReadInteger(kEditor, rich::SelStart), c.caret);
  }
}

TEST_F(TextUnits, TabInEditorMovesFocusAndInsertsNothing) {
  ASSERT_TRUE(WriteText(kEditor, rich::Context, "ab"));
  ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, 1));
  FocusOn(kEditor);
  gui::TapKey(GDK_KEY_Tab);
  gui::Settle();
  EXPECT_EQ(ReadNote(), "ab");
  EXPECT_EQ(ReadInteger(kEditor, rich::Modified), 0);
  // The edit box is the other tab stop in the template, and the focus has to be there, not merely
  // gone from the editor.
  EXPECT_EQ(form_.form().FocusedUnit(), &form_.unit(kEditBox));
}

TEST_F(TextUnits, EscInEditorAsksToCloseTheWindow) {
  ASSERT_TRUE(WriteText(kEditor, rich::Context, "ab"));
  FocusOn(kEditor);
  gui::TapKey(GDK_KEY_Escape);
  gui::Settle();
  // Exactly one request: a key handled both by the editor and by the window would count twice.
  EXPECT_EQ(close_requests, 1);
  EXPECT_EQ(ReadNote(), "ab");
}

TEST_F(TextUnits, SelectionRoundTripsInCharacters) {
  // 5 + 1 (the break) + 5 characters.
  ASSERT_TRUE(WriteText(kEditor, rich::Context, "Hello\r\nWorld"));
  struct Case {
    int32_t start, length;
    int32_t read_start, read_length;
    const char* selected;
  };
  // The text has 11 positions to step over. A start of 3 leaves 11 - 3 = 8 characters of the 100
  // asked for; a start of 20 is held to 11, which leaves none. A negative start becomes 0 and a
  // negative length selects nothing.
  const Case cases[] = {
      {2, 3, 2, 3, "llo"},
      {6, 5, 6, 5, "World"},
      {5, 1, 5, 1, "\n"},
      {3, 100, 3, 8, "lo\nWorld"},  // clamped at the end
      {20, 2, 11, 0, ""},
      {-3, 2, 0, 2, "He"},
      {3, -2, 3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ", " << c.length);
    // The start has to be written before the length, because it collapses what was selected.
    ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, c.start));
    EXPECT_EQ(ReadInteger(kEditor, rich::SelLength), 0);  // a new start drops the selection
    ASSERT_TRUE(WriteInteger(kEditor, rich::SelLength, c.length));
    EXPECT_EQ(ReadInteger(kEditor, rich::SelStart), c.read_start);
    EXPECT_EQ(ReadInteger(kEditor, rich::SelLength), c.read_length);
    EXPECT_EQ(SelectedText(), c.selected);
  }
}

TEST_F(TextUnits, SelectionMadeWithKeysReads) {
  ASSERT_TRUE(WriteText(kEditor, rich::Context, "abcdef"));
  FocusOn(kEditor);
  ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, 4));
  // Backwards: the start is the lower end.
  gui::TapKey(GDK_KEY_Left, {GDK_KEY_Shift_L});
  gui::TapKey(GDK_KEY_Left, {GDK_KEY_Shift_L});
  gui::TapKey(GDK_KEY_Left, {GDK_KEY_Shift_L});
  gui::Settle();
  EXPECT_EQ(ReadInteger(kEditor, rich::SelStart), 1);
  EXPECT_EQ(ReadInteger(kEditor, rich::SelLength), 3);
  EXPECT_EQ(SelectedText(), "bcd");
}

TEST_F(TextUnits, HideSelHidesTheSelectionOnlyWhileUnfocused) {
  for (int32_t hide : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "HideSel " << hide);
    ASSERT_TRUE(WriteInteger(kEditor, rich::HideSel, hide));
    ASSERT_TRUE(WriteText(kEditor, rich::Context, "WWWWWWWWWW"));
    FocusOn(kEditor);
    ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, 0));
    ASSERT_TRUE(WriteInteger(kEditor, rich::SelLength, 10));
    gui::Settle();
    // This shows that the selection's colour can be seen at all. Without it the count of 0
    // expected below would prove nothing.
    EXPECT_GT(ColouredPixels(10), 0) << "focused: the selection shows";

    // Focusing the edit box is what takes the focus from the editor.
    FocusOn(kEditBox);
    if (hide != 0) {
      EXPECT_EQ(ColouredPixels(10), 0) << "unfocused: the selection is not drawn";
    } else {
      EXPECT_GT(ColouredPixels(10), 0) << "unfocused: the selection still shows";
    }
    // Not drawn, but still there.
    EXPECT_EQ(ReadInteger(kEditor, rich::SelStart), 0);
    EXPECT_EQ(ReadInteger(kEditor, rich::SelLength), 10);

    FocusOn(kEditor);
    EXPECT_GT(ColouredPixels(10), 0) << "focused again";
  }
}

TEST_F(TextUnits, MaxAllowLengthRefusesExtraInput) {
  struct Case {
    const char* name;
    int32_t limit;
    const char* content;
    int32_t sel_start, sel_length;
    const char* typed;      // or
    const char* clipboard;  // pasted
    const char* expected;
  };
  // Over a selection, "abcde" loses "bc" and has room for two: x and y go in and z is refused,
  // giving "axyde". A paste into "a" with a limit of 4 keeps three characters. In the last row
  // "ab", the break and "x" make four, although the result is five bytes long.
  const Case cases[] = {
      {"typing stops at the limit", 5, "abc", 3, 0, "defg", nullptr, "abcde"},
      {"no limit", 0, "abc", 3, 0, "defg", nullptr, "abcdefg"},
      {"a longer text written stays, typing is refused", 3, "abcdef", 6, 0, "x", nullptr, "abcdef"},
      {"typing over a selection makes room first", 5, "abcde", 1, 2, "xyz", nullptr, "axyde"},
      {"a paste is cut to fit", 4, "a", 1, 0, nullptr, "12345", "a123"},
      {"a break counts one", 4, "ab", 2, 0, nullptr, "\r\nxyz", "ab\r\nx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteInteger(kEditor, rich::MaxAllowLength, c.limit));
    ASSERT_TRUE(WriteText(kEditor, rich::Context, c.content));
    // The limit holds for the user's input and not for a write: six characters stay under a limit
    // of 3.
    EXPECT_EQ(ReadNote(), c.content);
    FocusOn(kEditor);
    ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, c.sel_start));
    ASSERT_TRUE(WriteInteger(kEditor, rich::SelLength, c.sel_length));
    if (c.typed != nullptr) Type(c.typed);
    if (c.clipboard != nullptr) {
      Paste(c.clipboard);
      // The result is not used, because the comparison below decides and shows the text.
      gui::PumpUntil([&] { return ReadNote() == c.expected; }, std::chrono::seconds(3));
    }
    EXPECT_EQ(ReadNote(), c.expected);
  }
}

TEST_F(TextUnits, ChineseTextRoundTripsThroughGbk) {
  const std::string utf8 = "中文笔记：第一行\r\n第二行，含标点。";
  const std::string gbk = Gbk(utf8);
  // If the conversion changed nothing, the round trip below would show nothing about GBK.
  ASSERT_NE(gbk, utf8);
  ASSERT_TRUE(WriteText(kEditor, rich::Context, gbk.c_str()));
  EXPECT_EQ(ReadNote(), gbk);

  // Inside, the same characters in UTF-8; positions count characters, not bytes.
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(Buffer(), &start, &end);
  gchar* inside = gtk_text_buffer_get_text(Buffer(), &start, &end, TRUE);
  EXPECT_STREQ(inside, "中文笔记：第一行\n第二行，含标点。");
  g_free(inside);
  // The first line has 8 characters and the break is one more, so the second line starts at 9.
  // Counted in bytes the position would be far larger.
  ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, 9));
  ASSERT_TRUE(WriteInteger(kEditor, rich::SelLength, 3));
  EXPECT_EQ(SelectedText(), "第二行");

  // What the user types comes out in GBK too.
  ASSERT_TRUE(WriteInteger(kEditor, rich::SelStart, 2));
  FocusOn(kEditor);
  Type("ab");
  EXPECT_EQ(ReadNote(), Gbk("中文ab笔记：第一行\r\n第二行，含标点。"));
}

TEST_F(TextUnits, ReadOnlyEditorRefusesTyping) {
  ASSERT_TRUE(WriteText(kEditor, rich::Context, "ab"));
  // The text is written before the flag is set, so the test speaks of keys alone.
  ASSERT_TRUE(WriteInteger(kEditor, rich::ReadOnly, 1));
  FocusOn(kEditor);
  Type("xy");
  EXPECT_EQ(ReadNote(), "ab");
  EXPECT_EQ(ReadInteger(kEditor, rich::Modified), 0);
}

// --- The edit box ---

TEST_F(TextUnits, EditBoxContentRoundTrips) {
  struct Case {
    int32_t multi_line;
    std::string written;
    std::optional<std::string> read;
  };
  // An empty text reads back as absent, and with several lines a lone "\n" reads as "\r\n", as in
  // the editor.
  const Case cases[] = {
      {0, "http://127.0.0.1:8080/ticker.txt", "http://127.0.0.1:8080/ticker.txt"},
      {0, Gbk("滚动条网址"), Gbk("滚动条网址")},
      {0, "", std::nullopt},
      {1, Gbk("第一行\r\n第二行"), Gbk("第一行\r\n第二行")},
      {1, "a\nb", "a\r\nb"},
  };
  EXPECT_EQ(ReadText(kEditBox, edit::Content), "http://127.0.0.1/ticker.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // The mode is set before the content, since the rows with breaks need a box of several lines
    // when the text arrives.
    ASSERT_TRUE(WriteInteger(kEditBox, edit::MultiLine, c.multi_line));
    ASSERT_TRUE(WriteText(kEditBox, edit::Content, c.written.c_str()));
    EXPECT_EQ(ReadText(kEditBox, edit::Content), c.read);
  }
  // Switching between one line and several keeps the text.
  ASSERT_TRUE(WriteText(kEditBox, edit::Content, "kept"));
  // The last row left the box with several lines, so this write really switches it over while it
  // holds a text.
  ASSERT_TRUE(WriteInteger(kEditBox, edit::MultiLine, 0));
  EXPECT_EQ(ReadText(kEditBox, edit::Content), "kept");
  EXPECT_FALSE(WriteInteger(kEditBox, edit::Content, 1));
}

TEST_F(TextUnits, EditBoxTakesTypingAsItsModeSays) {
  struct Case {
    const char* name;
    int32_t multi_line, input_mode, max_length;
    const char* expected;
  };
  // Mode 1 refuses the keys. Mode 2 takes them, and the property still gives the characters as
  // typed.
  const Case cases[] = {
      {"normal", 0, 0, 0, "abc"},
      {"limited", 0, 0, 2, "ab"},
      {"read-only", 0, 1, 0, ""},
      {"password", 0, 2, 0, "abc"},
      {"several lines, limited", 1, 0, 2, "ab"},
      {"several lines, read-only", 1, 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteInteger(kEditBox, edit::MultiLine, c.multi_line));
    ASSERT_TRUE(WriteInteger(kEditBox, edit::InputMode, c.input_mode));
    ASSERT_TRUE(WriteInteger(kEditBox, edit::MaxLength, c.max_length));
    // This write has to get through in the read-only mode too: the row before each read-only one
    // leaves "ab" behind, which must be gone for the empty result.
    ASSERT_TRUE(WriteText(kEditBox, edit::Content, nullptr));
    FocusOn(kEditBox);
    Type("abc");
    // The emptied box reads as absent, which counts as the empty text here.
    EXPECT_EQ(ReadText(kEditBox, edit::Content).value_or(""), c.expected);
  }
}

// --- The file dialog's settings ---

TEST_F(TextUnits, CommonDialogHoldsItsTemplateSettings) {
  EXPECT_EQ(ReadInteger(kDialog, dlg::Kind), 1);
  // The break between the two filters has to survive as it was written in the template.
  EXPECT_EQ(ReadText(kDialog, dlg::Filter), Gbk("文本文件（*.txt）|*.txt|\r\n写字板文件（*.rtf）|*.rtf|"));
  EXPECT_EQ(ReadText(kDialog, dlg::DefaultExtension), Gbk("文本文件（*.txt）|*.txt|"));
  EXPECT_EQ(ReadText(kDialog, dlg::FileName), std::nullopt);
  struct Flag {
    Property property;
    bool set;
  };
  for (auto [property, set] : {Flag{dlg::PromptToCreate, false}, Flag{dlg::FileMustExist, true},
                               Flag{dlg::ConfirmOverwrite, true}, Flag{dlg::PathMustExist, true},
                               Flag{dlg::KeepCurrentDirectory, false}}) {
    SCOPED_TRACE(N(property));
    TypedValue value = platform::ReadUnitProperty(WindowId::Start, kDialog, property);
    // The flags are given as integers in the template but must read back as logical values.
    EXPECT_EQ(value.type, TypeCode::Logical);
    EXPECT_EQ(value.AsLogical(), set);
  }
  // The cast is unchecked and relies on the template making this unit a common dialog.
  auto& dialog = static_cast<runtime::units::CommonDlgUnit&>(form_.unit(kDialog));
  using D = runtime::units::CommonDlgUnit;
  EXPECT_EQ(dialog.DialogFlags(), D::kFileMustExist | D::kOverwritePrompt | D::kPathMustExist);
}

TEST_F(TextUnits, CommonDialogSettingsRoundTrip) {
  auto& dialog = static_cast<runtime::units::CommonDlgUnit&>(form_.unit(kDialog));
  const std::string name = Gbk("/tmp/笔记.rtf");
  ASSERT_TRUE(WriteText(kDialog, dlg::FileName, name.c_str()));
  ASSERT_TRUE(WriteText(kDialog, dlg::Title, "Save"));
  ASSERT_TRUE(WriteInteger(kDialog, dlg::FilterIndex, 2));
  // Both flags are written with the opposite of their template setting, so a write that did
  // nothing would show. A double is accepted for a logical value, with 0.0 as false.
  ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kDialog, dlg::PromptToCreate, TypedValue::Logical(true)));
  ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kDialog, dlg::FileMustExist, TypedValue::Double(0.0)));
  EXPECT_EQ(ReadText(kDialog, dlg::FileName), name);
  EXPECT_EQ(dialog.fileName(), name);
  EXPECT_EQ(dialog.title(), "Save");
  EXPECT_EQ(ReadInteger(kDialog, dlg::FilterIndex), 2);
  EXPECT_TRUE(dialog.promptToCreate());
  EXPECT_FALSE(dialog.fileMustExist());

  // What the dialog command leaves behind reads back.
  dialog.SetFileName("b.txt");
  // The property and the unit's own accessor share one value, so a name set from inside is seen
  // through the property as well.
  EXPECT_EQ(ReadText(kDialog, dlg::FileName), "b.txt");

  // Refused in both directions: a number for a text and a text for a number. The kind keeps its
  // template value of 1 afterwards.
  EXPECT_FALSE(WriteInteger(kDialog, dlg::Title, 3));
  EXPECT_FALSE(WriteText(kDialog, dlg::Kind, "1"));
  EXPECT_EQ(ReadInteger(kDialog, dlg::Kind), 1);
}

TEST_F(TextUnits, CommonDialogIsNeverShown) {
  GtkWidget* box = form_.unit(kDialog).box();
  EXPECT_FALSE(gtk_widget_get_visible(box));
  ASSERT_TRUE(WriteInteger(kDialog, platform::property::Visible, 1));
  gui::Settle();
  // Mapped is asked here rather than visible, because it tells whether GTK really shows the
  // widget. The write itself is accepted, but it must not bring the box onto the screen.
  EXPECT_FALSE(gtk_widget_get_mapped(box));
}

}  // namespace
