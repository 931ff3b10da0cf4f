/*
 * Checks how ReadRtf handles bytes without an RTF header, and which beginnings LooksLikeRtf
 * accepts as one. Rows of a table pass through one parameterized test, which compares the runs of
 * the paragraphs and then their end formats. The rows cover line ends, GBK decoding, dropped
 * control characters and text that merely resembles RTF.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/richtext/rtf_reader.h"
#include "support.h"

namespace {

using runtime::richtext::CharFormat;
using runtime::richtext::Document;
using runtime::richtext::LooksLikeRtf;
using runtime::richtext::ReadRtf;
using support::Runs;
using support::RunsOf;

struct PlainCase {
  std::string name;
  std::string bytes;
  Runs expected;
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class ReadsPlainText : public testing::TestWithParam<PlainCase> {};

TEST_P(ReadsPlainText, AsLinesInTheDefaultFormat) {
  const PlainCase& c = GetParam();
  const Document d = ReadRtf(c.bytes);
  EXPECT_EQ(RunsOf(d), c.expected);
  // The expected value lists runs only, so the paragraph ends need a check of their own.
  for (const auto& paragraph : d.paragraphs) EXPECT_EQ(paragraph.end, CharFormat{});
}

const PlainCase kPlain[] = {
    {"Empty", "", {{}}},
    {"OneLine", "abc", {{{"abc", {}}}}},
    {"EveryLineEnd", "a\r\nb\nc\rd", {{{"a", {}}}, {{"b", {}}}, {{"c", {}}}, {{"d", {}}}}},
    {"FinalLineEndGivesAnEmptyLine", "a\r\n", {{{"a", {}}}, {}}},
    {"OnlyLineEnds", "\r\n\n\r", {{}, {}, {}, {}}},
    {"LfThenCrAreTwo", "a\n\rb", {{{"a", {}}}, {}, {{"b", {}}}}},
    {"Gbk", "\xc4\xe3\xba\xc3, \xca\xc0\xbd\xe7", {{{"你好, 世界", {}}}}},
    {"GbkTrailInAsciiRange", "\x81\x40x", {{{"丂x", {}}}}},
    {"EuroIsOneByte", "\x80", {{{"€", {}}}}},
    {"TabsKeptControlsDropped", std::string("a\tb\x01\x00\x1b" "c", 7), {{{"a\tbc", {}}}}},
    {"InvalidByte", "a\xff" "b", {{{"a\uFFFDb", {}}}}},
    {"LeadAtEnd", "a\xc4", {{{"a\uFFFD", {}}}}},
    {"LeadBeforeLineEnd", "\xc4\nx", {{{"\uFFFD", {}}}, {{"x", {}}}}},
    {"RtfLookalikeIsText", "{\\rt x}", {{{"{\\rt x}", {}}}}},
    {"JunkBeforeHeaderIsText", "/{\\rtf1 x}", {{{"/{\\rtf1 x}", {}}}}},
    {"BackslashesKept", "C:\\notes\\a.txt", {{{"C:\\notes\\a.txt", {}}}}},
};
// "\r\n\n\r" holds three line ends (CR LF, LF, CR) and so gives four empty paragraphs. A lead byte
// before a line end becomes U+FFFD without swallowing the line end.
INSTANTIATE_TEST_SUITE_P(Plain, ReadsPlainText, testing::ValuesIn(kPlain),
                         [](const auto& info) { return info.param.name; });

TEST(LooksLikeRtf, WantsABraceAndRtfWithOnlyWhiteSpaceBefore) {
  struct Case {
    std::string bytes;
    bool rtf;
  };
  const Case cases[] = {
      {"{\\rtf1}", true},        {"{\\rtf", true},         {" \r\n\t{\\rtf1}", true},
      {"{\n    \\rtf1}", true},   {"\xEF\xBB\xBF{\\rtf1}", true},
      {"", false},               {"{", false},             {"{\\rt", false},
      {"{\\RTF1}", false},       {"x{\\rtf1}", false},     {"{{\\rtf1}", false},
  };
  // The word is case-sensitive and needs no version number; a byte order mark may precede the
  // brace.
  for (const Case& c : cases) EXPECT_EQ(LooksLikeRtf(c.bytes), c.rtf) << c.bytes;
}

}  // namespace
