/*
 * Feeds small RTF strings to ReadRtf and compares the resulting runs with expected ones. Tables
 * grouped by subject all go through the one ReadsRuns test, so a new case is normally just a new
 * row. Nesting depth needs generated input and has tests of its own, as do the formats of
 * paragraph ends, which the tables do not compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/richtext/rtf_reader.h"
#include "support.h"

namespace {

using runtime::richtext::Document;
using runtime::richtext::PlainText;
using runtime::richtext::ReadRtf;
using support::Fmt;
using support::Runs;
using support::RunsOf;

// `expected` is a list of paragraphs, each a list of runs with text and format. `{{}}` is thus one
// paragraph without runs, and `{}` as a format is the default one.
struct ReadCase {
  std::string name;
  std::string rtf;
  Runs expected;
};

// googletest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadsRuns : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadsRuns, AsExpected) {
  const ReadCase& c = GetParam();
  // The source is added to the message because a printed case shows only its name.
  EXPECT_EQ(RunsOf(ReadRtf(c.rtf)), c.expected) << c.rtf;
}

// The result becomes part of the test name, so row names may hold only letters, digits and
// underscores and must be unique within their table.
const auto kName = [](const auto& info) { return info.param.name; };

// Paragraphs, literal text and the characters control words stand for.
const ReadCase kText[] = {
    {"Minimal", R"({\rtf1 Hello})", {{{"Hello", {}}}}},
    {"WordRunsIntoText", R"({\rtf1foobar})", {{{"foobar", {}}}}},
    {"EmptyDocumentIsOneEmptyParagraph", R"({\rtf1})", {{}}},
    {"LastParEndsTheLastParagraph", R"({\rtf1 a\par b\par})", {{{"a", {}}}, {{"b", {}}}}},
    {"TextAfterLastParIsAParagraph", R"({\rtf1 a\par b})", {{{"a", {}}}, {{"b", {}}}}},
    {"EmptyParagraphsKept", "{\\rtf1 a\\par\\par\\par b\\par\\par}",
     {{{"a", {}}}, {}, {}, {{"b", {}}}, {}}},
    {"BackslashNewlineIsPar", "{\\rtf1 a\\\nb\\\r\nc}", {{{"a", {}}}, {{"b", {}}}, {{"c", {}}}}},
    {"RawLineEndsIgnored", "{\\rtf1 a\r\nb\rc\nd}", {{{"abcd", {}}}}},
    {"OneSpaceEndsAControlWord", R"({\rtf1\b  x\b0 y})", {{{" x", Fmt().Bold()}, {"y", {}}}}},
    {"ParameterEndsAtNonDigit", R"({\rtf1\fs20x})", {{{"x", Fmt().Size(20)}}}},
    {"EscapedSpecials", R"({\rtf1 \\ \{ \}})", {{{"\\ { }", {}}}}},
    {"TabAndLine", "{\\rtf1 a\\tab b\\line c\td}", {{{"a\tb\u2028c\td", {}}}}},
    {"ControlSymbols", R"({\rtf1 a\~b\-c\_d})", {{{"a\u00A0b\u00ADc\u2011d", {}}}}},
    {"PunctuationWords",
     R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\emspace\enspace\qmspace})",
     {{{"—–•‘’“”\u2003\u2002\u2005", {}}}}},
    {"UnknownWordsAndSymbolsIgnored", R"({\rtf1 a\foo12 b\|\:c})", {{{"abc", {}}}}},
    {"TableCellsBecomeTabsAndRowsParagraphs", R"({\rtf1\trowd a\cell b\cell\row c\cell d\cell\row})",
     {{{"a\tb", {}}}, {{"c\td", {}}}}},
    {"PageBreakIsNoParagraph", R"({\rtf1 a\page\par b})", {{{"a", {}}}, {{"b", {}}}}},
    {"HiddenTextDropped", R"({\rtf1 a{\v hidden}b\v c\v0 d})", {{{"abd", {}}}}},
    {"ControlCharactersDropped", std::string("{\\rtf1 a\x01\x1f\x00" "b\\u7?c}", 18), {{{"abc", {}}}}},
};
// \cell gives a tab and \row ends the paragraph, dropping the tab after the last cell: "a\cell
// b\cell\row" reads as "a\tb". A \par closes a paragraph without opening another, so "b\par\par"
// gives b and one empty paragraph. \line becomes U+2028 and stays inside its paragraph. The row
// with a zero byte passes its length, 18, since the string would otherwise end at that byte.
INSTANTIATE_TEST_SUITE_P(Text, ReadsRuns, testing::ValuesIn(kText), kName);

// \uN with its fallback characters.
const ReadCase kUnicode[] = {
    {"BasicPlane", R"({\rtf1 \u20013?\u25991?})", {{{"中文", {}}}}},
    {"NegativeIsUnsigned16", R"({\rtf1 \u-3913?\u-1?})", {{{"\uF0B7\uFFFF", {}}}}},
    {"SurrogatePair", R"({\rtf1 \u-10179?\u-9047?})", {{{"💩", {}}}}},
    {"FallbackIsSkipped", R"({\rtf1 \u20013 Zx})", {{{"中x", {}}}}},
    {"UcZeroSkipsNothing", R"({\rtf1\uc0 \u65\u66 C})", {{{"ABC", {}}}}},
    {"UcTwoSkipsAHexPairAsTwo", R"({\rtf1\uc2 \u20013\'d6\'d0x})", {{{"中x", {}}}}},
    {"UcIsScopedToTheGroup", R"({\rtf1{\uc2\u20013\'d6\'d0}\u25991?x})", {{{"中文x", {}}}}},
    {"ControlSymbolCountsAsOne", R"({\rtf1 \u8212\~x})", {{{"—x", {}}}}},
    {"RawTabCountsAsOne", "{\\rtf1 \\u8364\t\tx}", {{{"€\tx", {}}}}},
    {"LineEndsAreNotCounted", "{\\rtf1 \\u20013\r\n?x}", {{{"中x", {}}}}},
    {"GroupEndStopsSkipping", R"({\rtf1\uc3 {\u20013?}x})", {{{"中x", {}}}}},
    {"FormattingWordStopsSkipping", R"({\rtf1\uc2 \u20013?\b x})", {{{"中", {}}, {"x", Fmt().Bold()}}}},
    {"UnpairedHighSurrogate", R"({\rtf1\uc0 \u-10240  x})", {{{"\uFFFD x", {}}}}},
    {"UnpairedLowSurrogate", R"({\rtf1\uc0 \u-9216  x})", {{{"\uFFFD x", {}}}}},
    {"SwappedSurrogates", R"({\rtf1\uc0 \u-9216\u-10240  x})", {{{"\uFFFD\uFFFD x", {}}}}},
    {"HighSurrogateAtEnd", R"({\rtf1 a\u-10179?})", {{{"a\uFFFD", {}}}}},
    {"OutOfRange", R"({\rtf1 \u99999999?\u-99999?x})", {{{"\uFFFD\uFFFDx", {}}}}},
    {"ZeroDropped", R"({\rtf1 a\u0?b})", {{{"ab", {}}}}},
};
INSTANTIATE_TEST_SUITE_P(Unicode, ReadsRuns, testing::ValuesIn(kUnicode), kName);

// Defined ahead of the tables that use it, because objects in one source file are initialized in
// the order of their definitions.
const Fmt kSimSun = Fmt().Face("SimSun");

// \'hh bytes (and raw 8-bit text) in the code page of the font or document.
const ReadCase kCodePages[] = {
    {"AnsiCpg936", R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4})", {{{"中文", {}}}}},
    {"NoCodePageIs1252", R"({\rtf1 \'e9\'80})", {{{"é€", {}}}}},
    {"AnsiIs1252", R"({\rtf1\ansi \'e9})", {{{"é", {}}}}},
    {"Mac", R"({\rtf1\mac \'8e})", {{{"é", {}}}}},
    {"Pc", R"({\rtf1\pc \'82})", {{{"é", {}}}}},
    {"Pca", R"({\rtf1\pca \'82})", {{{"é", {}}}}},
    {"AnsiCpg1251", R"({\rtf1\ansi\ansicpg1251 \'e0})", {{{"а", {}}}}},
    {"UnknownAnsiCpgKeepsThePage", R"({\rtf1\ansi\ansicpg0 \'e9})", {{{"é", {}}}}},
    {"UpperCaseHex", R"({\rtf1\ansicpg936 \'D6\'D0})", {{{"中", {}}}}},
    {"FontCharsetBeatsDocumentPage",
     R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fnil\fcharset134 SimSun;}}\f0\'d6\'d0})", {{{"中", kSimSun}}}},
    {"Big5", R"({\rtf1{\fonttbl{\f0\fcharset136 MingLiU;}}\f0\'a4\'a4\'a4\'e5})",
     {{{"中文", Fmt().Face("MingLiU")}}}},
    {"ShiftJis", R"({\rtf1{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0\'82\'a0})", {{{"あ", Fmt().Face("MS Mincho")}}}},
    {"Korean", R"({\rtf1{\fonttbl{\f0\fcharset129 Gulim;}}\f0\'c7\'d1})", {{{"한", Fmt().Face("Gulim")}}}},
    {"CentralEuropean", R"({\rtf1{\fonttbl{\f0\fcharset238 Arial CE;}}\f0\'e8})", {{{"č", Fmt().Face("Arial CE")}}}},
    {"Cyrillic", R"({\rtf1{\fonttbl{\f0\fcharset204 Arial Cyr;}}\f0\'e0})", {{{"а", Fmt().Face("Arial Cyr")}}}},
    {"WesternInAChineseDocument", R"({\rtf1\ansicpg936{\fonttbl{\f0\fcharset0 Arial;}}\f0\'e9})",
     {{{"é", Fmt().Face("Arial")}}}},
    {"Symbol", R"({\rtf1{\fonttbl{\f0\fcharset2 Symbol;}}\f0 ab\'b7})", {{{"αβ•", Fmt().Face("Symbol")}}}},
    {"FontCpgUtf8", R"({\rtf1{\fonttbl{\f0\fcharset128\cpg65001 Arial Unicode MS;}}\f0\'e4\'b8\'ad})",
     {{{"中", Fmt().Face("Arial Unicode MS")}}}},
    {"FontWithoutCharsetUsesDocumentPage", R"({\rtf1\ansicpg936{\fonttbl{\f0 SimSun;}}\f0\'d6\'d0})",
     {{{"中", kSimSun}}}},
    {"RawTrailByte", R"({\rtf1\ansicpg936 \'81@})", {{{"丂", {}}}}},
    {"RawLeadAndTrail", "{\\rtf1\\ansicpg936 \xd6\xd0}", {{{"中", {}}}}},
    {"EscapedBackslashAsTrail", R"({\rtf1\ansicpg932 \'95\\})", {{{"表", {}}}}},
    {"LeadCutByUnicode", R"({\rtf1\ansicpg936 \'d6\u25991?})", {{{"\uFFFD文", {}}}}},
    {"LeadAtGroupEnd", R"({\rtf1\ansicpg936 {\'d6}x})", {{{"\uFFFDx", {}}}}},
    {"InvalidPairRestartsAtTrail", R"({\rtf1\ansicpg936 \'d6\'20x})", {{{"\uFFFD x", {}}}}},
    {"InvalidSingleByte", R"({\rtf1\ansicpg936 \'ff x})", {{{"\uFFFD x", {}}}}},
    {"BrokenHexEscapeDropped", R"({\rtf1 a\'zzb\'3?c})", {{{"azzb?c", {}}}}},
};
INSTANTIATE_TEST_SUITE_P(CodePages, ReadsRuns, testing::ValuesIn(kCodePages), kName);

// Character formatting and its scoping.
const ReadCase kFormats[] = {
    {"BoldItalicToggles", R"({\rtf1 a\b b\i c\b0 d\i0 e})",
     {{{"a", {}}, {"b", Fmt().Bold()}, {"c", Fmt().Bold().Italic()}, {"d", Fmt().Italic()}, {"e", {}}}}},
    {"ParameterOneIsOn", R"({\rtf1\b1 a\b0 b})", {{{"a", Fmt().Bold()}, {"b", {}}}}},
    {"GroupRestoresFormat", R"({\rtf1 a{\b b{\i c}d}e})",
     {{{"a", {}}, {"b", Fmt().Bold()}, {"c", Fmt().Bold().Italic()}, {"d", Fmt().Bold()}, {"e", {}}}}},
    {"UnderlineStyles", R"({\rtf1\ul a\ulnone b\uldb c\ul0 d\ulwave e\ulnone\ulc2 f})",
     {{{"a", Fmt().Underline()}, {"b", {}}, {"c", Fmt().Underline()}, {"d", {}}, {"e", Fmt().Underline()},
       {"f", {}}}}},
    {"StrikeAndDoubleStrike", R"({\rtf1\strike a\strike0 b\striked1 c\striked0 d})",
     {{{"a", Fmt().Strike()}, {"b", {}}, {"c", Fmt().Strike()}, {"d", {}}}}},
    {"Protect", R"({\rtf1\protect a\protect0 b})", {{{"a", Fmt().Protected()}, {"b", {}}}}},
    {"FontSize", R"({\rtf1\fs32 a\fs0 b\fs99999999999 c\fs d})",
     {{{"a", Fmt().Size(32)}, {"b", Fmt().Size(2)}, {"c", Fmt().Size(3276)}, {"d", Fmt().Size(24)}}}},
    {"UpAndDown", R"({\rtf1\up4 a\dn6 b\up0 c\up d})",
     {{{"a", Fmt().Offset(4)}, {"b", Fmt().Offset(-6)}, {"c", {}}, {"d", Fmt().Offset(6)}}}},
    {"SuperAndSubFollowTheSize", R"({\rtf1\fs30\super a\sub b\nosupersub c})",
     {{{"a", Fmt().Size(30).Offset(10)}, {"b", Fmt().Size(30).Offset(-10)}, {"c", Fmt().Size(30)}}}},
    {"Colours",
     R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green128\blue255;}\cf1 a\cf2 b\cf0 c\cf7 d})",
     {{{"a", Fmt().Colour(0x0000FF)}, {"b", Fmt().Colour(0xFF8000)}, {"cd", {}}}}},
    {"ColourZeroIsAutomaticWhateverEntryZeroHolds",
     R"({\rtf1{\colortbl\red0\green0\blue255;\red255\green0\blue0;}\cf0 a\cf1 b})",
     {{{"a", {}}, {"b", Fmt().Colour(0x0000FF)}}}},
    {"ThemeColourEntryUsesItsRgb",
     R"({\rtf1{\colortbl;\caccentone\ctint255\cshade191\red54\green95\blue145;}\cf1 a})",
     {{{"a", Fmt().Colour(0x915F36)}}}},
    {"ColourWithoutTable", R"({\rtf1\cf1 a})", {{{"a", {}}}}},
    {"PlainResets", R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 SimHei;}}\f1\fs30\b\i\ul\cf1\up3 a\plain b})",
     {{{"a", Fmt().Face("SimHei").Size(30).Bold().Italic().Underline().Offset(3)}, {"b", Fmt().Face("Arial")}}}},
    {"ParagraphKeepsCharacterFormat", R"({\rtf1\b a\par\pard b})", {{{"a", Fmt().Bold()}}, {{"b", Fmt().Bold()}}}},
    {"SameFormatJoinsRuns", R"({\rtf1 a{\b}b{\b0 c}\plain d})", {{{"abcd", {}}}}},
};
// Out-of-range sizes are clamped: \fs0 gives 2 and \fs99999999999 gives 3276, while a bare \fs
// means 24. At size 30, \super raises by 10 and \sub lowers by 10. Colours keep red in the low
// byte, so 0, 128, 255 becomes 0xFF8000. \cf0 and an index past the table both mean automatic,
// which is why c and d join into one run.
INSTANTIATE_TEST_SUITE_P(Formats, ReadsRuns, testing::ValuesIn(kFormats), kName);

// The font table: faces, defaults and damage.
const ReadCase kFonts[] = {
    {"FaceInGbkHex", R"({\rtf1{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}{\f1\fswiss Arial;}}\f1 a\f0 b})",
     {{{"a", Fmt().Face("Arial")}, {"b", {}}}}},
    {"FaceInRawGbk", "{\\rtf1{\\fonttbl{\\f1\\fcharset134 \xba\xda\xcc\xe5;}}\\f1 a}", {{{"a", Fmt().Face("黑体")}}}},
    {"FaceAsUnicode", R"({\rtf1{\fonttbl{\f1 \u26999?\u20307?;}}\f1 a})", {{{"a", Fmt().Face("楷体")}}}},
    {"EntriesWithoutGroups", R"({\rtf1{\fonttbl\f0\fswiss Helvetica;\f1\froman Times;}\f1 a})",
     {{{"a", Fmt().Face("Times")}}}},
    {"AlternativesAndPanoseSkipped",
     R"({\rtf1{\fonttbl{\f0\fcharset134{\*\panose 02010600030101010101}SimSun{\*\falt Song};}}\f0 a})",
     {{{"a", kSimSun}}}},
    {"WhiteSpaceAroundFaceTrimmed", "{\\rtf1{\\fonttbl{\\f0\n   \\fswiss\n   Arial  ;}}\\f0 a}",
     {{{"a", Fmt().Face("Arial")}}}},
    {"EntryWithoutSemicolon", R"({\rtf1{\fonttbl{\f0 Arial}{\f1 Tahoma}}\f1 a})", {{{"a", Fmt().Face("Tahoma")}}}},
    {"DeffIsTheStartingFace", R"({\rtf1\deff1{\fonttbl{\f0 Arial;}{\f1 Tahoma;}}a\f0 b\plain c})",
     {{{"a", Fmt().Face("Tahoma")}, {"b", Fmt().Face("Arial")}, {"c", Fmt().Face("Tahoma")}}}},
    {"UndefinedFontFallsBackToDefault", R"({\rtf1{\fonttbl{\f0 Arial;}}\f9 a})", {{{"a", Fmt().Face("Arial")}}}},
    {"NoFontTable", R"({\rtf1\f3 a})", {{{"a", {}}}}},
    {"EmptyFaceIgnored", R"({\rtf1{\fonttbl{\f0 ;}}\f0 a})", {{{"a", {}}}}},
    {"FirstDefinitionWins", R"({\rtf1{\fonttbl{\f0 Arial;}{\f0 Tahoma;}}\f0 a})", {{{"a", Fmt().Face("Arial")}}}},
    {"EscapedSemicolonInFace", R"({\rtf1{\fonttbl{\f0 A\'3bB;}}\f0 a})", {{{"a", Fmt().Face("A;B")}}}},
};
// In the first row b has the default format because the bytes CB CE CC E5 spell 宋体, which is the
// default face. Only a literal semicolon ends a name, so \'3b belongs to it, and the end of the
// group closes an entry that has none. An undefined font number falls back to the default font,
// which is \f0 unless \deff names another.
INSTANTIATE_TEST_SUITE_P(Fonts, ReadsRuns, testing::ValuesIn(kFonts), kName);

// Groups whose text is no body text, and fields.
const ReadCase kDestinations[] = {
    {"UnknownStarredDestination", R"({\rtf1 a{\*\foo b{c}\par}d})", {{{"ad", {}}}}},
    {"StarredKnownWordStillSkipped", R"({\rtf1 a{\*\b b}c})", {{{"ac", {}}}}},
    {"TablesAndInformation",
     R"({\rtf1{\colortbl;\red1\green2\blue3;}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}a})",
     {{{"a", {}}}}},
    {"Picture", R"({\rtf1 a{\pict\pngblip 89504e47}b})", {{{"ab", {}}}}},
    {"BinaryDataWithBraces", R"({\rtf1 a{\pict\bin6 }{\par}b})", {{{"ab", {}}}}},
    {"BinaryInBodyIsSkipped", "{\\rtf1 a\\bin3 \\}{b}", {{{"ab", {}}}}},
    {"ObjectWithResult", R"({\rtf1 a{\object\objemb{\*\objdata 0102}{\result{\pict 00}}}b})", {{{"ab", {}}}}},
    {"HeadersFootersFootnotes",
     R"({\rtf1{\header h}{\headerl h}{\headerr h}{\headerf h}{\footer f}{\footerl f}{\footerr f}{\footerf f}a{\footnote n\par}b})",
     {{{"ab", {}}}}},
    {"FieldShowsItsResult",
     R"({\rtf1 see {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt {\ul here}}} now})",
     {{{"see ", {}}, {"here", Fmt().Underline()}, {" now", {}}}}},
    {"FieldInstructionWithoutStar", R"({\rtf1{\field{\fldinst PAGE}{\fldrslt 3}}})", {{{"3", {}}}}},
    {"ParInsideFieldResult", R"({\rtf1{\field{\*\fldinst X}{\fldrslt a\par b}}})", {{{"a", {}}}, {{"b", {}}}}},
    {"ListLabels", R"({\rtf1{\listtext 1.\tab}a\par{\pntext \'b7\tab}b})", {{{"a", {}}}, {{"b", {}}}}},
    {"UnicodeAlternativeOnly", R"({\rtf1{\upr{ansi}{\*\ud{\u20013?}}}})", {{{"中", {}}}}},
    {"UprWithFontTable",
     R"({\rtf1{\upr{\fonttbl{\f0 Ansi;}}{\*\ud{\fonttbl{\f0 \u23435?\u20307?;}}}}\f0 a})", {{{"a", {}}}}},
    {"ShapesSkipped", R"({\rtf1 a{\shp{\*\shpinst{\sp{\sn x}{\sv 1}}{\shptxt t}}{\shprslt r}}b})", {{{"ab", {}}}}},
    {"DocumentLevelStarIgnored", R"({\rtf1\*\generator a})", {{{"a", {}}}}},
};
INSTANTIATE_TEST_SUITE_P(Destinations, ReadsRuns, testing::ValuesIn(kDestinations), kName);

// Damaged input still gives what can be read.
const ReadCase kDamage[] = {
    {"MissingClosingBraces", R"({\rtf1 a{\b b)", {{{"a", {}}, {"b", Fmt().Bold()}}}},
    {"SurplusClosingBraces", R"({\rtf1 a}}b}c)", {{{"abc", {}}}}},
    {"TextAfterTheDocument", R"({\rtf1 a}{\*\themedata 0102}{\info x}b)", {{{"ab", {}}}}},
    {"TwoDocuments", R"({\rtf1 a\par}{\rtf1 b\par})", {{{"a", {}}}, {{"b", {}}}}},
    {"TruncatedInHex", R"({\rtf1 a\'d)", {{{"a", {}}}}},
    {"TruncatedAfterBackslash", "{\\rtf1 a\\", {{{"a", {}}}}},
    {"TruncatedInWord", R"({\rtf1 a\u)", {{{"a", {}}}}},
    {"TruncatedBinary", R"({\rtf1 a\bin99 bc)", {{{"a", {}}}}},
    {"HugeBinary", R"({\rtf1 a\bin99999999999999 bc})", {{{"a", {}}}}},
    {"NegativeBinary", R"({\rtf1 a\bin-5 bc})", {{{"abc", {}}}}},
    {"TruncatedInDestination", R"({\rtf1 a{\*\foo b)", {{{"a", {}}}}},
    {"TruncatedFontTable", R"({\rtf1{\fonttbl{\f0 Ari)", {{}}},
    {"LongControlWord", "{\\rtf1 a\\" + std::string(5000, 'x') + "12 b}", {{{"ab", {}}}}},
    {"LongParameter", "{\\rtf1\\fs" + std::string(5000, '9') + " b}", {{{"b", Fmt().Size(3276)}}}},
    {"WhiteSpaceBeforeHeader", " \r\n{ \n\\rtf1 a}", {{{"a", {}}}}},
    {"ByteOrderMarkBeforeHeader", "\xEF\xBB\xBF{\\rtf1 a}", {{{"a", {}}}}},
};
// Truncated input keeps the text read so far and drops the incomplete escape. A \bin count larger
// than the remaining input skips to the end, and a negative one skips nothing. Surplus closing
// braces do not end the reading, so "a}}b}c" still gives "abc". The 5000-digit size must clamp to
// 3276 and not wrap around.
INSTANTIATE_TEST_SUITE_P(Damage, ReadsRuns, testing::ValuesIn(kDamage), kName);

TEST(ReaderDepth, NestingBelowTheCapIsRead) {
  std::string rtf = "{\\rtf1 ";
  // Every level sets bold again, so the closing braces have 200 saved formats to restore.
  for (int i = 0; i < 200; ++i) rtf += "{\\b ";
  rtf += "x";
  rtf += std::string(200, '}');
  // The y must come out in the default format, which shows that leaving the groups undid every \b.
  rtf += "y}";
  EXPECT_EQ(RunsOf(ReadRtf(rtf)), (Runs{{{"x", Fmt().Bold()}, {"y", {}}}}));
}

TEST(ReaderDepth, DeeperNestingIsSkippedNotFollowed) {
  // 300 lies a little beyond the limit, and the test above puts that limit over 200. A million
  // levels would be likely to exhaust the stack if each group were a recursive call.
  for (const size_t depth : {300u, 1000000u}) {
    SCOPED_TRACE(depth);
    std::string rtf = "{\\rtf1 a";
    rtf += std::string(depth, '{');
    rtf += "x";
    rtf += std::string(depth, '}');
    rtf += "b}";
    // The b is read only if braces are still counted while the deep part is skipped; otherwise its
    // end would be missed.
    EXPECT_EQ(PlainText(ReadRtf(rtf)), "ab");
  }
}

// What the paragraph marks look like: the format in force at each \par.
TEST(ReaderParagraphEnd, IsTheFormatAtThePar) {
  // The first \par is inside the bold group, so its mark is bold although the a is not. \i comes
  // after that group and covers the next two marks, and \plain then clears both size and italic
  // for the last paragraph.
  const Document d = ReadRtf(R"({\rtf1\fs30 a{\b\par}\i\par\par\plain b})");
  ASSERT_EQ(d.paragraphs.size(), 4u);
  EXPECT_EQ(d.paragraphs[0].end, Fmt().Size(30).Bold().f);
  EXPECT_EQ(d.paragraphs[1].end, Fmt().Size(30).Italic().f);
  EXPECT_EQ(d.paragraphs[2].end, Fmt().Size(30).Italic().f);
  EXPECT_EQ(d.paragraphs[3].end, Fmt().f);  // the last one is not closed by a \par
}

TEST(ReaderParagraphEnd, EmptyDocumentTakesTheFormatInForce) {
  // With neither text nor a \par, the single paragraph still records the size and the face of the
  // default font \f0.
  EXPECT_EQ(ReadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}}\fs40})").paragraphs,
            (std::vector<runtime::richtext::Paragraph>{{{}, Fmt().Face("Arial").Size(40)}}));
}

}  // namespace
