/*
 * Checks that WriteRtf and ReadRtf undo each other, and that Normalized brings a document into the
 * one form in which this holds. Seeded random documents, first normal and then damaged, search
 * broadly, while tables of fixed documents pin down single cases. The order matters for damaged
 * input: it is normalized first, and what is read back must equal that normal form, not the
 * original.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/richtext/rtf_reader.h"
#include "runtime/richtext/rtf_writer.h"
#include "support.h"

namespace {

using runtime::richtext::CharFormat;
using runtime::richtext::Document;
using runtime::richtext::IsNormalized;
using runtime::richtext::Normalized;
using runtime::richtext::Paragraph;
using runtime::richtext::ReadRtf;
using runtime::richtext::Run;
using runtime::richtext::WriteRtf;
using support::Fmt;

// U+4E2D, for example, takes the third branch and gives E4 B8 AD. Surrogates and values above
// 10FFFF are not checked for, so callers have to pass ranges without them.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Whether a note file could hold it: 7-bit and no zero byte.
::testing::AssertionResult SevenBitWithoutZero(const std::string& rtf) {
  for (size_t i = 0; i < rtf.size(); ++i) {
    // Converted first because char may be signed, and a byte such as 0xE9 would then be negative
    // and never reach 0x80.
    const auto b = uint8_t(rtf[i]);
    if (b == 0 || b >= 0x80) return ::testing::AssertionFailure() << "byte " << int(b) << " at " << i;
  }
  return ::testing::AssertionSuccess();
}

// Random documents from pools chosen to hit the writer's cases: every
// script class, the characters RTF escapes, formats at their limits. With
// `damaged`, also what Normalized has to repair.
class DocumentMaker {
 public:
  // All choices draw from this one generator, so the same seed repeats the same documents. Adding
  // or removing a single draw changes everything generated after it.
  explicit DocumentMaker(uint32_t seed) : rng_(seed) {}

  Document Make(bool damaged) {
    Document d;
    const int paragraphs = Pick(7);  // zero is allowed: it means one empty paragraph
    for (int p = 0; p < paragraphs; ++p) {
      Paragraph paragraph;
      const int runs = Pick(6);
      // Braces guarantee left-to-right evaluation, so the text is always drawn before the format;
      // in ordinary call arguments the order could vary between compilers.
      for (int r = 0; r < runs; ++r) paragraph.runs.push_back(Run{Text(damaged), Format(damaged)});
      paragraph.end = Format(damaged);
      d.paragraphs.push_back(std::move(paragraph));
    }
    // Random runs may be empty or have the same format as their neighbour, so even undamaged
    // documents need normalizing before an exact comparison.
    return damaged ? d : Normalized(d);
  }

 private:
  // Gives 0 to n - 1, so `n` must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  char32_t Range(char32_t first, char32_t last) {
    // The distribution is not defined for char32_t, hence uint32_t. Both ends are included.
    return std::uniform_int_distribution<uint32_t>(first, last)(rng_);
  }

  std::string Text(bool damaged) {
    std::string text;
    const int length = Pick(12);
    for (int i = 0; i < length; ++i) {
      // Cases 11 to 13 can be drawn only for damaged text; they add line ends, control characters
      // and broken UTF-8.
      switch (Pick(damaged ? 14 : 11)) {
        case 0: case 1: AppendUtf8(text, Range(0x20, 0x7E)); break;
        // Eight characters that RTF treats specially or that could be taken for part of a control
        // word before them: a digit extends a parameter, a hyphen starts one and a space is
        // swallowed.
        case 2: text += "\\{}?; 0-"[Pick(8)]; break;
        case 3: AppendUtf8(text, Range(0x4E00, 0x9FA5)); break;
        case 4: {
          static const char32_t kGbkSigns[] = {0x3002, 0xFF0C, 0x3001, 0x2026, 0x2014, 0x00B7, 0x300A,
                                               0x20AC, 0x00E9, 0x00FC, 0x3000, 0xFF01};
          AppendUtf8(text, kGbkSigns[Pick(std::size(kGbkSigns))]);
          break;
        }
        case 5: {
          static const char32_t kOther[] = {0x00DF, 0x010D, 0x0142, 0x00A0, 0x00AD, 0xFFFD, 0xFFFF,
                                            0xF0B7, 0x0080, 0x009F, 0x007F, 0x2029, 0x200B};
          AppendUtf8(text, kOther[Pick(std::size(kOther))]);
          break;
        }
        case 6: AppendUtf8(text, Range(0xAC00, 0xD7A3)); break;
        case 7: {
          static const std::pair<char32_t, char32_t> kScripts[] = {
              {0x0627, 0x064A}, {0x05D0, 0x05EA}, {0x0E01, 0x0E3A}, {0x0905, 0x0939}, {0x0410, 0x044F},
              {0x3041, 0x3096}, {0x0391, 0x03C9}};
          const auto& [first, last] = kScripts[Pick(std::size(kScripts))];
          AppendUtf8(text, Range(first, last));
          break;
        }
        case 8: {
          static const std::pair<char32_t, char32_t> kAstral[] = {
              {0x1F600, 0x1F64F}, {0x20000, 0x2A6D6}, {0x10FFF0, 0x10FFFF}};
          const auto& [first, last] = kAstral[Pick(std::size(kAstral))];
          AppendUtf8(text, Range(first, last));
          break;
        }
        case 9: text += '\t'; break;
        case 10: AppendUtf8(text, 0x2028); break;
        case 11: text += Pick(2) ? "\r\n" : Pick(2) ? "\n" : "\r"; break;
        case 12: text += char(Pick(0x20)); break;
        case 13: {
          static const char* kBroken[] = {"\xff", "\xc0\x80", "\xe4\xb8", "\xed\xa0\x80", "\x80"};
          // A broken piece can be completed by the next one: E4 B8 followed by 80 is a valid
          // character. The tests therefore compare with Normalized and do not predict the
          // replacements.
          text += kBroken[Pick(std::size(kBroken))];
          break;
        }
      }
    }
    return text;
  }

  CharFormat Format(bool damaged) {
    static const std::vector<std::string> kFaces = {"宋体", "宋体", "黑体", "SimSun", "Arial", "Times New Roman",
                                                    "微软雅黑", "Noto Sans CJK SC", "A;B", "한글", "x{y}\\z", "𠀀体"};
    // The last name is 254 letters and a three-byte character, 257 bytes in all, so that a cut by
    // length can fall inside a character.
    static const std::vector<std::string> kDamagedFaces = {"", "  Arial ", "\tTab", "bad\xff", " ",
                                                           std::string(300, 'L'), std::string(254, 'L') + "体"};
    CharFormat f;
    if (damaged && Pick(5) == 0) {
      f.face = kDamagedFaces[size_t(Pick(int(kDamagedFaces.size())))];
    } else {
      f.face = kFaces[size_t(Pick(int(kFaces.size())))];
    }
    static const int kSizes[] = {18, 18, 2, 24, 3276, 21};
    static const int kDamagedSizes[] = {0, -5, 100000};
    f.halfPoints = damaged && Pick(6) == 0 ? kDamagedSizes[Pick(3)] : kSizes[Pick(6)];
    static const int kOffsets[] = {0, 0, 0, 4, -6, 3276, -3276};
    f.offsetHalfPoints = damaged && Pick(8) == 0 ? -99999 : kOffsets[Pick(7)];
    f.bold = Pick(3) == 0;
    f.italic = Pick(3) == 0;
    f.underline = Pick(4) == 0;
    f.strikeOut = Pick(5) == 0;
    f.protectedText = Pick(6) == 0;
    switch (Pick(6)) {
      case 0: f.colour = 0; break;
      case 1: f.colour = 0xFFFFFF; break;
      case 2: f.colour = uint32_t(Range(0, 0xFFFFFF)); break;
      // Sets bits above the 24 colour bits. Undamaged documents leave the colour unset here, as
      // the default case does, which differs from case 0, an explicit black.
      case 3: if (damaged) f.colour = 0xFF123456; break;
      default: break;
    }
    return f;
  }

  std::mt19937 rng_;
};

TEST(RoundTrip, GeneratedDocumentsReadBackEqual) {
  DocumentMaker maker(20240601);
  for (int i = 0; i < 400; ++i) {
    const Document d = maker.Make(false);
    const std::string rtf = WriteRtf(d);
    ASSERT_TRUE(SevenBitWithoutZero(rtf)) << "document " << i;
    ASSERT_EQ(ReadRtf(rtf), d) << "document " << i << "\n" << rtf;
  }
}

TEST(RoundTrip, DamagedDocumentsReadBackNormalized) {
  DocumentMaker maker(7);
  for (int i = 0; i < 400; ++i) {
    const Document d = maker.Make(true);
    const Document normal = Normalized(d);
    // The writer gets the document as it is, not its normal form, so it has to cope with the
    // damage itself.
    const std::string rtf = WriteRtf(d);
    ASSERT_TRUE(SevenBitWithoutZero(rtf)) << "document " << i;
    ASSERT_EQ(ReadRtf(rtf), normal) << "document " << i << "\n" << rtf;
    ASSERT_EQ(Normalized(normal), normal) << "document " << i;
    // Checks both directions: IsNormalized must be true exactly when normalizing changes nothing.
    ASSERT_EQ(IsNormalized(d), d == normal) << "document " << i;
    ASSERT_EQ(WriteRtf(normal), rtf) << "document " << i;
  }
}

struct DocumentCase {
  std::string name;
  Document document;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

Document OneParagraph(std::vector<Run> runs, CharFormat end = {}) { return Document{{Paragraph{std::move(runs), end}}}; }

class RoundTrips : public testing::TestWithParam<DocumentCase> {};

TEST_P(RoundTrips, Exactly) {
  const Document& d = GetParam().document;
  // Without this, a row that is not in normal form would look like an error in the reader or
  // writer.
  ASSERT_TRUE(IsNormalized(d)) << "the case itself is not in normal form";
  ASSERT_EQ(Normalized(d), d);
  const std::string rtf = WriteRtf(d);
  EXPECT_TRUE(SevenBitWithoutZero(rtf));
  EXPECT_EQ(ReadRtf(rtf), d) << rtf;
}

const DocumentCase kDocuments[] = {
    {"OneEmptyParagraph", Document{{Paragraph{}}}},
    {"EmptyParagraphsWithFormats",
     Document{{Paragraph{{}, Fmt().Bold()}, Paragraph{{}, Fmt().Size(40).Face("Arial")}, Paragraph{}}}},
    {"Chinese", OneParagraph({{"记事本：今天天气很好，我们去公园散步。", {}}})},
    {"EveryScript",
     OneParagraph({{"English Ελληνικά Русский עברית العربية हिन्दी ไทย 한국어 日本語かな 中文 😀 𠀀 𝄞", {}}})},
    {"EscapedCharacters", OneParagraph({{"{\\rtf1 \\par} ;a? \\'41 \\u65?", {}}})},
    {"SpacesAfterFormats",
     OneParagraph({{" lead", {}}, {"  two", Fmt().Bold()}, {"1", Fmt().Size(24)}, {"-x", Fmt().Italic()}})},
    {"QuestionMarksAfterUnicode", OneParagraph({{"한?ü?😀?", {}}})},
    {"TabsLineSeparatorsAndSpecials", OneParagraph({{"\ta\t\tb\u2028c\u00A0d\u00AD\u2011e\u2029", {}}})},
    {"EveryFormat",
     OneParagraph({{"b", Fmt().Bold()},
                   {"i", Fmt().Italic()},
                   {"u", Fmt().Underline()},
                   {"s", Fmt().Strike()},
                   {"p", Fmt().Protected()},
                   {"up", Fmt().Offset(6)},
                   {"dn", Fmt().Offset(-4)},
                   {"big", Fmt().Size(runtime::richtext::kMaxHalfPoints)},
                   {"small", Fmt().Size(2)},
                   {"black", Fmt().Colour(0)},
                   {"white", Fmt().Colour(0xFFFFFF)},
                   {"all", Fmt().Face("Arial").Size(30).Offset(3).Bold().Italic().Underline().Strike().Protected().Colour(
                               0x336699)}},
                  Fmt().Colour(0))},
    {"ChineseUnderLatinFace", OneParagraph({{"中文 and é", Fmt().Face("Times New Roman")}})},
    {"FacesNeedingEscapes",
     OneParagraph({{"a", Fmt().Face("A;B")}, {"b", Fmt().Face("x{y}\\z")}, {"c", Fmt().Face("한글")},
                   {"d", Fmt().Face("微软雅黑")}},
                  Fmt().Face("𠀀体"))},
    {"ManyParagraphs",
     Document{{Paragraph{{{"one", {}}}}, Paragraph{}, Paragraph{{{"three", Fmt().Bold()}}, Fmt().Bold()},
               Paragraph{{}, Fmt().Bold()}, Paragraph{{{"five", {}}}}}}},
    {"OddCharacters", OneParagraph({{"\x7f\u0080\u009f\uFFFD\uFFFF\uF0B7\U0010FFFF", {}}})},
};
// The row with spaces after formats depends on the delimiter after a control word: \fs24 directly
// followed by the text "1" would read as \fs241, and a bare \i followed by "-x" could take the
// hyphen for a sign.
INSTANTIATE_TEST_SUITE_P(Documents, RoundTrips, testing::ValuesIn(kDocuments),
                         [](const auto& info) { return info.param.name; });

std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

struct NormalCase {
  std::string name;
  Document in, out;
};

void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }

class Normalizes : public testing::TestWithParam<NormalCase> {};

TEST_P(Normalizes, AsExpected) {
  const NormalCase& c = GetParam();
  EXPECT_EQ(Normalized(c.in), c.out);
  // The input must need normalizing, or the row would prove nothing; the expected output must not.
  EXPECT_FALSE(IsNormalized(c.in));
  EXPECT_TRUE(IsNormalized(c.out));
}

const NormalCase kNormal[] = {
    {"NoParagraphsIsOneEmpty", Document{}, Document{{Paragraph{}}}},
    {"EqualRunsJoinEmptyRunsGo", OneParagraph({{"a", {}}, {"", Fmt().Bold()}, {"b", {}}, {"", {}}}),
     OneParagraph({{"ab", {}}})},
    {"LineEndsSplitTheParagraph", OneParagraph({{"a\r\nb\nc\r", Fmt().Bold()}, {"d", {}}}),
     Document{{Paragraph{{{"a", Fmt().Bold()}}, Fmt().Bold()}, Paragraph{{{"b", Fmt().Bold()}}, Fmt().Bold()},
               Paragraph{{{"c", Fmt().Bold()}}, Fmt().Bold()}, Paragraph{{{"d", {}}}}}}},
    {"ControlsDroppedTabsKept", OneParagraph({{std::string("a\x01\tb\x00", 5), {}}}), OneParagraph({{"a\tb", {}}})},
    {"BrokenUtf8Replaced", OneParagraph({{"a\xff\xe4\xb8", {}}}), OneParagraph({{"a\uFFFD\uFFFD\uFFFD", {}}})},
    {"LimitsClamped",
     OneParagraph({{"a", Fmt().Size(0).Offset(99999).Colour(0xFF0000FF)}}, Fmt().Size(99999).Offset(-99999)),
     OneParagraph({{"a", Fmt().Size(2).Offset(3276).Colour(0x0000FF)}}, Fmt().Size(3276).Offset(-3276))},
    {"LongFaceCutAtACharacter", OneParagraph({{"a", Fmt().Face(std::string(31, 'x') + Repeat("宋", 100))}}),
     OneParagraph({{"a", Fmt().Face(std::string(31, 'x') + Repeat("宋", 74))}})},
    {"FacesTrimmed", OneParagraph({{"a", Fmt().Face("  Arial ")}, {"b", Fmt().Face(" ")}}, Fmt().Face("\tSim\x01Hei")),
     OneParagraph({{"a", Fmt().Face("Arial")}, {"b", {}}}, Fmt().Face("SimHei"))},
};
// Broken UTF-8 gives one U+FFFD per byte here, three for FF E4 B8. A paragraph made by a line end
// takes the format of the run that held it, while the last one keeps the original end. The long
// face keeps 31 + 74 × 3 = 253 bytes, since one more character would make 256.
INSTANTIATE_TEST_SUITE_P(Normal, Normalizes, testing::ValuesIn(kNormal),
                         [](const auto& info) { return info.param.name; });

}  // namespace
