/*
 * Checks the exact RTF text that WriteRtf produces for small documents built in place. The tests
 * either compare the whole output or search it for the one fragment that matters, and print the
 * full RTF when the search fails. Several cases give the paragraph mark the same format as the
 * last run, so that no format words appear before \par and the expected fragment can reach up to
 * it. The face and colour tables are tested together with the indexes that the body uses.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/richtext/rtf_writer.h"
#include "support.h"

namespace {

using runtime::richtext::CharFormat;
using runtime::richtext::CharsetOfFace;
using runtime::richtext::Document;
using runtime::richtext::Generator;
using runtime::richtext::Paragraph;
using runtime::richtext::WriteRtf;
using support::Fmt;

// The font table group is left open here, so each expectation adds its own font entries and the
// closing brace.
const std::string kFontTableStart =
    "{\\rtf1\\ansi\\ansicpg936\\deff0\\nouicompat\\deflang1033\\deflangfe2052{\\fonttbl";
std::string GeneratorLine() { return "{\\*\\generator " + std::string(Generator()) + ";}\\viewkind4\\uc1 \r\n"; }

// No paragraphs at all and one empty paragraph must give the same bytes, including a single \par.
TEST(WriterShape, EmptyDocumentIsTheHeaderAndOnePar) {
  const std::string expected = kFontTableStart + "{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n" +
                               GeneratorLine() + "\\pard\\f0\\fs18\\lang2052\\par\r\n}\r\n";
  EXPECT_EQ(WriteRtf(Document{}), expected);
  EXPECT_EQ(WriteRtf(Document{{Paragraph{}}}), expected);
}

// The emoji U+1F600 is the surrogate pair D83D DE00, and each half is written as a signed 16-bit
// number: 55357 - 65536 = -10179 and 56832 - 65536 = -8704. Colour 0x0000FF comes out as red
// because the low byte holds red.
TEST(WriterShape, SmallDocumentExactly) {
  Document d;
  d.paragraphs.push_back({{{"Hi {\\}", {}}, {"中文", Fmt().Bold()}}, {}});
  d.paragraphs.push_back({});
  d.paragraphs.push_back({{{"a\tb", Fmt().Colour(0x0000FF)}, {"😀", Fmt().Face("Arial")}}, {}});
  const std::string expected =
      kFontTableStart +
      "{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset0 Arial;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n" +
      GeneratorLine() +
      "\\pard\\f0\\fs18\\lang2052 Hi \\{\\\\\\}\\b\\'d6\\'d0\\'ce\\'c4\\b0\\par\r\n"
      "\\par\r\n"
      "\\cf1 a\\tab b\\f1\\cf0\\u-10179?\\u-8704?\\f0\\par\r\n"
      "}\r\n";
  EXPECT_EQ(WriteRtf(d), expected);
}

// A negative offset is written as \dn with its size, so -2 gives \dn2.
TEST(WriterShape, FirstFormatIsWrittenInFull) {
  Document d;
  d.paragraphs.push_back({{{"x", Fmt().Face("Arial").Size(24).Bold().Underline().Colour(0x00FF00).Offset(-2)}},
                          Fmt().Face("Arial").Size(24).Bold().Underline().Colour(0x00FF00).Offset(-2)});
  const std::string rtf = WriteRtf(d);
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\pard\\f0\\fs24\\cf1\\b\\ul\\dn2\\lang2052 x\\par\r\n}"), std::string::npos) << rtf;
}

// Only what changes between runs is written.
TEST(WriterShape, FormatChangesBetweenRuns) {
  struct Case {
    const char* name;
    CharFormat from, to;
    std::string words;
  };
  // The last case fixes the order of the words: face, size, colour, bold, italic, then offset.
  const Case cases[] = {
      {"bold", {}, Fmt().Bold(), "\\b"},
      {"bold off", Fmt().Bold(), {}, "\\b0"},
      {"italic", {}, Fmt().Italic(), "\\i"},
      {"italic off", Fmt().Italic(), {}, "\\i0"},
      {"underline", {}, Fmt().Underline(), "\\ul"},
      {"underline off", Fmt().Underline(), {}, "\\ulnone"},
      {"strike", {}, Fmt().Strike(), "\\strike"},
      {"strike off", Fmt().Strike(), {}, "\\strike0"},
      {"protect", {}, Fmt().Protected(), "\\protect"},
      {"protect off", Fmt().Protected(), {}, "\\protect0"},
      {"size", {}, Fmt().Size(40), "\\fs40"},
      {"raise", {}, Fmt().Offset(5), "\\up5"},
      {"lower", {}, Fmt().Offset(-5), "\\dn5"},
      {"baseline", Fmt().Offset(5), {}, "\\up0"},
      {"colour", {}, Fmt().Colour(0x123456), "\\cf1"},
      {"automatic colour", Fmt().Colour(0x123456), {}, "\\cf0"},
      {"face", {}, Fmt().Face("SimHei"), "\\f1"},
      {"several in order", Fmt().Italic(), Fmt().Face("SimHei").Size(30).Colour(1).Bold().Offset(2),
       "\\f1\\fs30\\cf1\\b\\i0\\up2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d;
    // The mark shares the second run's format, so nothing is written between "b" and \par.
    d.paragraphs.push_back({{{"a", c.from}, {"b", c.to}}, c.to});
    const std::string rtf = WriteRtf(d);
    // The space ends the last control word; without it the "b" would be read as part of that word.
    EXPECT_NE(rtf.find("a" + c.words + " b\\par\r\n}"), std::string::npos) << rtf;
  }
}

// Formats carry over from one paragraph to the next: the second mark writes just \b, since size 40
// is still in force.
TEST(WriterShape, ParagraphMarkFormatWrittenBeforeThePar) {
  Document d;
  d.paragraphs.push_back({{{"a", {}}}, Fmt().Size(40)});
  d.paragraphs.push_back({{}, Fmt().Size(40).Bold()});
  const std::string rtf = WriteRtf(d);
  EXPECT_NE(rtf.find(" a\\fs40\\par\r\n\\b\\par\r\n}"), std::string::npos) << rtf;
}

TEST(WriterShape, CharactersByTheFacesCodePage) {
  struct Case {
    const char* name;
    std::string face, text, written;
  };
  const Case cases[] = {
      {"gbk pair", "宋体", "你好", "\\'c4\\'e3\\'ba\\'c3"},
      {"gbk single byte", "宋体", "€", "\\'80"},
      {"latin in gbk", "宋体", "é", "\\'a8\\'a6"},
      {"not in gbk", "宋体", "한", "\\u-10916?"},
      {"supplementary plane", "宋体", "𠀀", "\\u-10176?\\u-9216?"},
      {"latin face", "Arial", "é", "\\'e9"},
      {"chinese under a latin face", "Arial", "中", "\\u20013?"},
      {"line separator", "宋体", "a\u2028b", " a\\line b"},
      {"delete character", "宋体", "\x7f", "\\'7f"},
      {"question mark after unicode", "宋体", "한?", "\\u-10916??"},
      {"digit after a word", "宋体", "\t1", "\\tab 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d;
    d.paragraphs.push_back({{{c.text, Fmt().Face(c.face)}}, Fmt().Face(c.face)});
    const std::string rtf = WriteRtf(d);
    EXPECT_NE(rtf.find("\\lang2052" + c.written + "\\par"), std::string::npos) << rtf;
  }
}

// A bare semicolon would end the font entry early, so it is written as \'3b.
TEST(WriterShape, FaceNamesAreEscaped) {
  Document d;
  d.paragraphs.push_back({{{"a", Fmt().Face("A;B{\\}")}, {"b", Fmt().Face("微软雅黑")}, {"c", Fmt().Face("한글")}},
                          Fmt().Face("한글")});
  const std::string rtf = WriteRtf(d);
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset134 A\\'3bB\\{\\\\\\};}"
                     "{\\f1\\fnil\\fcharset134 \\'ce\\'a2\\'c8\\'ed\\'d1\\'c5\\'ba\\'da;}"
                     "{\\f2\\fnil\\fcharset134 \\u-10916?\\u-20992?;}}"),
            std::string::npos)
      << rtf;
}

// Blue is second and green third; "c" reuses red's index 1 instead of adding an entry. The empty
// slot before the first semicolon is index 0, the automatic colour.
TEST(WriterShape, ColourTableListsColoursInOrderOfUse) {
  Document d;
  d.paragraphs.push_back({{{"a", Fmt().Colour(0x0000FF)}, {"b", Fmt().Colour(0xFF0000)}, {"c", Fmt().Colour(0x0000FF)}},
                          Fmt().Colour(0x00FF00)});
  const std::string rtf = WriteRtf(d);
  EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue0;}\r\n"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("\\lang2052 a\\cf2 b\\cf1 c\\cf3\\par"), std::string::npos) << rtf;
}

TEST(WriterShape, GeneratorNamesTheProgram) { EXPECT_TRUE(Generator().starts_with("Corvalen ")); }

// "arial" shows that case is ignored, and "Arialx" that a known name as a mere prefix does not
// count.
TEST(CharsetOfFace, LatinFacesAreWesternOthersChinese) {
  struct Case {
    std::string face;
    int charset;
  };
  const Case cases[] = {{"Arial", 0},         {"arial", 0},           {"Times New Roman", 0}, {"Courier New", 0},
                        {"宋体", 134},        {"SimSun", 134},        {"Microsoft YaHei", 134},
                        {"WenQuanYi Zen Hei", 134}, {"Some Unknown Face", 134}, {"Arialx", 134}};
  for (const Case& c : cases) EXPECT_EQ(CharsetOfFace(c.face), c.charset) << c.face;
}

}  // namespace
