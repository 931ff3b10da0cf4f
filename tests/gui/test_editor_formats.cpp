// SPDX-License-Identifier: MIT
// The note editor's character formats: RTF content, the selection-format commands and the
// program's size and colour lists, on the real window.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/routines.h"
#include "platform/Services.h"
#include "runtime/core/gbk.h"
#include "runtime/core/memory.h"
#include "runtime/richtext/rtf_reader.h"
#include "runtime/richtext/rtf_writer.h"
#include "tests/gui/harness/gui_harness.h"

namespace {

using platform::TypeCode;
using platform::TypedValue;
using platform::UnitId;
using platform::WindowId;
namespace rich = platform::property::rich_edit;
namespace rt = runtime::richtext;

constexpr UnitId kEditor = UnitId::超级编辑框1;

// Builds the format a run should have. Sizes and offsets are in half points, so 18 is 9 pt. No
// colour means automatic, which is not the same as black, and colours are 0x00BBGGRR, so 0x0000ff
// is red.
rt::CharFormat Format(int half_points, uint32_t effects = 0, std::optional<uint32_t> colour = std::nullopt,
                      std::string face = "宋体", int offset = 0) {
  rt::CharFormat f;
  f.face = std::move(face);
  f.halfPoints = half_points;
  f.offsetHalfPoints = offset;
  // The commands carry effects as bits in one number while the document model has a flag for each,
  // so the bits are split here.
  f.bold = (effects & platform::kEffectBold) != 0;
  f.italic = (effects & platform::kEffectItalic) != 0;
  f.underline = (effects & platform::kEffectUnderline) != 0;
  f.strikeOut = (effects & platform::kEffectStrikeOut) != 0;
  f.protectedText = (effects & platform::kEffectProtected) != 0;
  f.colour = colour;
  return f;
}

// Each test runs the whole program with its own form. The helpers reach the editor from two sides,
// through the property and command calls the program uses and through the GTK buffer, so the tests
// can compare the two.
class EditorFormats : public testing::Test {
 protected:
  GdkWindow* client() { return gtk_widget_get_window(program_.form().client()); }
  GtkTextBuffer* Buffer() {
    return gtk_text_view_get_buffer(GTK_TEXT_VIEW(program_.form().Find(kEditor)->FocusWidget()));
  }

  // Shows the editor view and puts the keyboard in the editor.
  void NewNote() {
    gui::Click(client(), 590, 60);  // 新建笔记
    gui::Settle();
    // Keys go to the window that has the X focus and from there to the focused widget, so both
    // have to be set.
    gui::Focus(client());
    gtk_widget_grab_focus(program_.form().Find(kEditor)->FocusWidget());
    gui::Settle();
  }

  // Copies the text before freeing the block that came with the value, and turns an absent text
  // into an empty string.
  std::string ReadContent() {
    TypedValue value = platform::ReadUnitProperty(WindowId::Start, kEditor, rich::Context);
    std::string text(value.AsText() != nullptr ? value.AsText() : "");
    platform::RuntimeFree(value.AsText());
    return text;
  }
  rt::Document ReadDocument() { return rt::ReadRtf(ReadContent()); }
  // A failed ASSERT here only leaves this helper; the test is marked as failed but goes on.
  void WriteContent(const std::string& gbk) {
    ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kEditor, rich::Context, TypedValue::Text(gbk.c_str())));
  }
  void WriteDocument(const rt::Document& document) { WriteContent(rt::WriteRtf(document)); }

  std::string BufferText() {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(Buffer(), &start, &end);
    // TRUE includes hidden characters as well, so text that is in the buffer but not shown would
    // still be noticed.
    gchar* text = gtk_text_buffer_get_text(Buffer(), &start, &end, TRUE);
    std::string result(text);
    g_free(text);
    return result;
  }

  static void Type(std::string_view keys) {
    // Each byte is taken as one character, so this works for ASCII only; a Chinese character would
    // be typed as several wrong keys.
    for (char c : keys) gui::TapKey(gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
    gui::Settle();
  }
  static void Keys(guint key, int times, std::vector<guint> modifiers = {}) {
    for (int i = 0; i < times; ++i) gui::TapKey(key, modifiers);
    gui::Settle();
  }

  // Chooses the item in the list, as the user's choice leaves it, then runs the list's routine;
  // the routine must release every block it takes.
  void Choose(UnitId list, const char* item_utf8) {
    // Item texts come back in GBK, so the wanted text is converted once and compared as bytes.
    const std::string wanted = runtime::Utf8ToGbk(item_utf8);
    int index = -1;
    // Looks at up to 64 items and stops at the first match. An index past the end is expected to
    // give no match, and the ASSERT after the loop reports an item that was not found.
    for (int i = 0; i < 64 && index < 0; ++i) {
      TypedValue text = platform::CallCoreCommand(platform::CoreCommand::GetComboItemText,
                                                  {TypedValue::Unit(WindowId::Start, list, TypeCode::ComboBox),
                                                   TypedValue::Integer(i)});
      if (text.AsText() != nullptr && wanted == text.AsText()) index = i;
      // Each item text is a block of its own. All are released before the blocks are counted
      // below, so the search can't disturb the leak check.
      platform::RuntimeFree(text.AsText());
    }
    ASSERT_GE(index, 0) << item_utf8;
    ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, list, platform::property::combo_box::Selection,
                                            TypedValue::Integer(index)));
    int64_t blocks = runtime::LiveBlocks();
    // Any list other than 组合框1 is taken to be the colour list.
    if (list == UnitId::组合框1) {
      OnFontSizeSelected();
    } else {
      OnColourSelected();
    }
    EXPECT_EQ(runtime::LiveBlocks(), blocks) << "a block was not released";
  }

  // The selection's format through the command, the record released here.
  platform::CharFormat SelectionRecord(std::string& face) {
    TypedValue value = platform::CallLibraryCommand(platform::command::GetSelCharFormat,
                                                    {TypedValue::Unit(WindowId::Start, kEditor, TypeCode::RichEdit)});
    platform::CharFormat* record = value.AsFormat();
    EXPECT_NE(record, nullptr);
    // A function that returns a value can't use ASSERT, so the null case is reported above and
    // then left by hand with an empty record.
    if (record == nullptr) return {};
    platform::CharFormat copy = *record;
    face = runtime::GbkToUtf8(record->fontName);
    // The copy shares the name pointer, which is about to be freed. The name goes back through the
    // face argument instead, and the pointer is cleared so that nobody follows it.
    copy.fontName = nullptr;
    // The name goes first, because its pointer is read from the record.
    platform::RuntimeFree(record->fontName);
    platform::RuntimeFree(record);
    return copy;
  }

  gui::ProgramUnderTest program_;
};

// --- Content through property 9 ---

TEST_F(EditorFormats, RtfContentRoundTripsTextAndFormats) {
  rt::Document written;
  // The runs differ in effects, colour, size and face, an empty paragraph stands in the middle,
  // and the last run is raised by 6 half points, so a format lost in writing or reading shows up.
  written.paragraphs.push_back(rt::Paragraph({{"粗体", Format(18, platform::kEffectBold)},
                                              {"红字", Format(18, 0, 0x0000ff)},
                                              {"二十磅 big", Format(40, platform::kEffectItalic, 0x00ff00, "Arial")}}));
  written.paragraphs.emplace_back();
  written.paragraphs.push_back(rt::Paragraph({{"末行", Format(21, platform::kEffectUnderline, std::nullopt, "宋体", 6)}},
                                             Format(21)));
  WriteContent(rt::WriteRtf(written));
  EXPECT_EQ(BufferText(), "粗体红字二十磅 big\n\n末行");
  // Content set by the program must not count as an edit by the user.
  EXPECT_FALSE(gtk_text_buffer_get_modified(Buffer()));
  // Compared in normalized form, because runs may be split differently after the round trip
  // without the note being different.
  EXPECT_EQ(ReadDocument(), rt::Normalized(written));
}

TEST_F(EditorFormats, EmptyAndPlainContent) {
  std::string empty = ReadContent();
  EXPECT_TRUE(empty.starts_with("{\\rtf1"));
  EXPECT_NE(empty.find("\\fonttbl"), std::string::npos);
  size_t pars = 0;
  // Counts the control word \par alone. A letter right after it makes it a longer word, so in
  // "\pard\par " the first match is skipped because of the d and only the second counts.
  for (size_t at = empty.find("\\par"); at != std::string::npos; at = empty.find("\\par", at + 1)) {
    if (at + 4 >= empty.size() || !std::isalpha(static_cast<unsigned char>(empty[at + 4]))) ++pars;
  }
  EXPECT_EQ(pars, 1u) << empty;

  // The text doesn't begin as RTF does, so the braces and \b must stay literal characters, and the
  // CR LF pair becomes one line break.
  WriteContent(runtime::Utf8ToGbk("plain 文本\r\nline {\\b x}"));
  EXPECT_EQ(BufferText(), "plain 文本\nline {\\b x}");
  EXPECT_EQ(rt::PlainText(ReadDocument()), "plain 文本\nline {\\b x}");
}

TEST_F(EditorFormats, ATypedAndFormattedNoteReadsAsRtf) {
  NewNote();
  Type("note");
  // Selects "te" backwards from the end, so only half of the run may change: 12 pt becomes 24 half
  // points there and "no" keeps 18.
  Keys(GDK_KEY_Left, 2, {GDK_KEY_Shift_L});
  Choose(UnitId::组合框1, "12");
  std::string content = ReadContent();
  EXPECT_TRUE(rt::LooksLikeRtf(content));
  rt::Document document = rt::ReadRtf(content);
  ASSERT_EQ(document.paragraphs.size(), 1u);
  EXPECT_EQ(document.paragraphs[0].runs, (std::vector<rt::Run>{{"no", Format(18)}, {"te", Format(24)}}));
}

// --- The program's size and colour lists ---

TEST_F(EditorFormats, ListsApplyTheirValueAndKeepTheEffects) {
  struct Case {
    const char* name;
    rt::CharFormat initial;
    UnitId list;
    const char* item;
    rt::CharFormat expected;
    int32_t size;  // as the command gives it
  };
  using platform::kEffectBold, platform::kEffectItalic, platform::kEffectUnderline, platform::kEffectProtected;
  // The lists set their own value and reset the face to 宋体 and the offset to 0, but keep effects
  // and colour. The command gives whole points, so 21 half points read as 10 and are written back
  // as 20 when only the colour was chosen.
  const Case cases[] = {
      {"size over bold italic red in another font", Format(40, kEffectBold | kEffectItalic, 0x0000ff, "Arial"),
       UnitId::组合框1, "12", Format(24, kEffectBold | kEffectItalic, 0x0000ff), 12},
      {"red over underlined 10.5 pt", Format(21, kEffectUnderline), UnitId::组合框2, "红色",
       Format(20, kEffectUnderline, 0x0000ff), 10},
      {"black is a colour, not automatic", Format(18), UnitId::组合框2, "黑色", Format(18, 0, 0x000000), 9},
      {"automatic stays automatic", Format(30), UnitId::组合框1, "12", Format(24), 12},
      {"raised returns to the baseline", Format(18, 0, std::nullopt, "宋体", 6), UnitId::组合框1, "12",
       Format(24), 12},
      {"protected stays protected", Format(18, kEffectProtected), UnitId::组合框2, "红色",
       Format(18, kEffectProtected, 0x0000ff), 9},
      {"the largest size", Format(18), UnitId::组合框1, "72", Format(144), 72},
  };
  NewNote();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rt::Document document;
    document.paragraphs.push_back(rt::Paragraph({{"格式ab", c.initial}}));
    WriteDocument(document);
    ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kEditor, rich::SelStart, TypedValue::Integer(0)));
    // Selects the four characters of 格式ab with the keyboard, as a user would.
    Keys(GDK_KEY_Right, 4, {GDK_KEY_Shift_L});
    Choose(c.list, c.item);

    rt::Document read = ReadDocument();
    ASSERT_EQ(read.paragraphs.size(), 1u);
    // A single run is expected, so the new format has to cover the whole selection evenly.
    EXPECT_EQ(read.paragraphs[0].runs, (std::vector<rt::Run>{{"格式ab", c.expected}}));
    std::string face;
    platform::CharFormat record = SelectionRecord(face);
    EXPECT_EQ(face, "宋体");
    EXPECT_EQ(record.size, c.size);
    EXPECT_EQ(record.offset, 0);
    uint32_t effects = (c.expected.bold ? kEffectBold : 0u) | (c.expected.italic ? kEffectItalic : 0u) |
                       (c.expected.underline ? kEffectUnderline : 0u) |
                       (c.expected.protectedText ? kEffectProtected : 0u);
    EXPECT_EQ(record.effects, effects);
    // Black is 0 and automatic has a value of its own, so the two stay distinguishable in the
    // record.
    EXPECT_EQ(record.colour, c.expected.colour.value_or(platform::kAutomaticColour));
  }
}

TEST_F(EditorFormats, AFormatChosenWithoutSelectionIsWhatIsTypedNext) {
  NewNote();
  Type("ab");
  Choose(UnitId::组合框2, "红色");
  std::string face;
  // Nothing is selected, so the command must report the format waiting for the next typed
  // character, not that of the text before the caret.
  EXPECT_EQ(SelectionRecord(face).colour, 0x0000ffu);
  Type("cd");
  // Once the caret moves, typing takes the character before it again.
  Keys(GDK_KEY_Left, 3);
  // Three steps left from the end of "abcd" put the caret after the a, so the x takes the a's
  // automatic colour and the waiting red is gone.
  Type("x");
  rt::Document read = ReadDocument();
  ASSERT_EQ(read.paragraphs.size(), 1u);
  EXPECT_EQ(read.paragraphs[0].runs,
            (std::vector<rt::Run>{{"axb", Format(18)}, {"cd", Format(18, 0, 0x0000ff)}}));
}

TEST_F(EditorFormats, SetSelCharFormatTakesTheRecordAsItIs) {
  NewNote();
  WriteContent("abcd");
  // Start 1 and length 2 select "bc", leaving a character on each side to show that the format
  // doesn't spread.
  ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kEditor, rich::SelStart, TypedValue::Integer(1)));
  ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kEditor, rich::SelLength, TypedValue::Integer(2)));
  TypedValue editor = TypedValue::Unit(WindowId::Start, kEditor, TypeCode::RichEdit);
  // 40 bytes of face: the first 31 are kept.
  std::string face = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  // The record points into the string's own storage, so the string has to live through the calls
  // below. Size 11 and offset -2 are in points and appear in the document as 22 and -4 half
  // points.
  platform::CharFormat record{face.data(), 11, -2, platform::kEffectStrikeOut, 0x123456};
  EXPECT_TRUE(platform::CallLibraryCommand(platform::command::SetSelCharFormat, {editor, TypedValue::Format(&record)})
                  .AsLogical());
  rt::Document read = ReadDocument();
  ASSERT_EQ(read.paragraphs.size(), 1u);
  EXPECT_EQ(read.paragraphs[0].runs,
            (std::vector<rt::Run>{{"a", Format(18)},
                                  {"bc", Format(22, platform::kEffectStrikeOut, 0x123456, face.substr(0, 31), -4)},
                                  {"d", Format(18)}}));
  std::string read_face;
  platform::CharFormat back = SelectionRecord(read_face);
  EXPECT_EQ(read_face, face.substr(0, 31));
  EXPECT_EQ(back.offset, -2);

  // Bad arguments change nothing.
  EXPECT_FALSE(platform::CallLibraryCommand(platform::command::SetSelCharFormat, {editor, TypedValue::Integer(3)})
                   .AsLogical());
  // The record is good here but the unit is a combo box, so the command must refuse it for the
  // unit's type.
  EXPECT_FALSE(platform::CallLibraryCommand(platform::command::SetSelCharFormat,
                                            {TypedValue::Unit(WindowId::Start, UnitId::组合框1, TypeCode::ComboBox),
                                             TypedValue::Format(&record)})
                   .AsLogical());
  // Compared with the document read before the bad calls, so even a partial change would be found.
  EXPECT_EQ(ReadDocument(), read);
}

// --- Protection ---

TEST_F(EditorFormats, ProtectedTextRefusesTheUserButNotTheProgram) {
  NewNote();
  rt::Document document;
  document.paragraphs.push_back(
      rt::Paragraph({{"ab", Format(18)}, {"cd", Format(18, platform::kEffectProtected)}, {"ef", Format(18)}}));
  struct Case {
    const char* name;
    int32_t start, length;
    guint key;
    std::vector<guint> modifiers;
    const char* expected;
  };
  // Protected "cd" lies at positions 2 to 4. Backspace at 3 and Delete at 2 would both remove the
  // c. A selection that merely includes protected text is refused whole, so "b" and "e" survive
  // too. Backspace at 1 removes the a, which shows that the editor is not simply locked.
  const Case cases[] = {
      {"backspace inside", 3, 0, GDK_KEY_BackSpace, {}, "abcdef"},
      {"delete inside", 2, 0, GDK_KEY_Delete, {}, "abcdef"},
      {"a selection over it", 1, 4, GDK_KEY_Delete, {}, "abcdef"},
      {"typing over it", 0, 6, GDK_KEY_z, {}, "abcdef"},
      {"cut", 2, 2, GDK_KEY_x, {GDK_KEY_Control_L}, "abcdef"},
      {"unprotected text still edits", 1, 0, GDK_KEY_BackSpace, {}, "bcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so an edit that got through can't affect the next one.
    WriteDocument(document);
    ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kEditor, rich::SelStart, TypedValue::Integer(c.start)));
    ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kEditor, rich::SelLength, TypedValue::Integer(c.length)));
    gui::TapKey(c.key, c.modifiers);
    gui::Settle();
    EXPECT_EQ(BufferText(), c.expected);
  }
  // The program replaces protected content freely.
  WriteContent("new");
  EXPECT_EQ(BufferText(), "new");
}

// With the focus in the colour list, the hidden selection still shows its runs in their own
// colours, so the user sees what the list did.
TEST(HiddenSelection, ShowsTheRunsInTheirOwnColours) {
  gui::ProgramUnderTest program;
  GdkWindow* client = gtk_widget_get_window(program.form().client());
  gui::Click(client, 590, 60);  // 新建笔记
  gui::Settle();
  using platform::TypedValue;
  using platform::UnitId;
  using platform::WindowId;
  // \fs48 is 24 pt; big, heavy letters give many pixels in the full text colour, and not just
  // blended edges.
  platform::WriteUnitProperty(WindowId::Start, UnitId::超级编辑框1, rich::Context,
                              TypedValue::Text("{\\rtf1 {\\fs48 WWWWWWWW}}"));
  gtk_widget_grab_focus(program.form().Find(UnitId::超级编辑框1)->FocusWidget());
  platform::WriteUnitProperty(WindowId::Start, UnitId::超级编辑框1, rich::SelStart, TypedValue::Integer(0));
  platform::WriteUnitProperty(WindowId::Start, UnitId::超级编辑框1, rich::SelLength, TypedValue::Integer(8));
  // The focus leaves the editor only after the selection is made, which is the state a user is in
  // while choosing from the colour list.
  gtk_widget_grab_focus(program.form().Find(UnitId::组合框2)->FocusWidget());
  platform::WriteUnitProperty(WindowId::Start, UnitId::组合框2, platform::property::combo_box::Selection,
                              TypedValue::Integer(1));  // 红色
  OnColourSelected();
  gui::Settle();
  EXPECT_EQ(platform::ReadUnitProperty(WindowId::Start, UnitId::超级编辑框1, rich::SelLength).AsInteger(), 8);
  int red = 0, dark = 0;
  // Samples the first line of the text: every column from 6 to 219 on ten rows, 36 to 63 in steps
  // of 3. This is fine enough to hit many strokes without reading each pixel.
  for (int x = 6; x < 220; ++x) {
    for (int y = 36; y < 64; y += 3) {
      uint32_t pixel = gui::PixelAt(client, x, y);
      int r = pixel >> 16, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
      if (r > 180 && g < 90 && b < 90) ++red;
      // Text still drawn in its old dark colour, or in one that the selection forces on it, would
      // be counted here.
      if (r < 90 && g < 90 && b < 90) ++dark;
    }
  }
  // A few stray pixels wouldn't do; more than 20 means that the letters themselves are red, and
  // none may be dark.
  EXPECT_GT(red, 20);
  EXPECT_EQ(dark, 0);
}

}  // namespace
