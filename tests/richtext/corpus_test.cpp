// Files written by other programs, read in place from the shared corpus.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "runtime/richtext/rtf_reader.h"
#include "runtime/richtext/rtf_writer.h"
#include "support.h"

namespace {

using runtime::richtext::CharFormat;
using runtime::richtext::Document;
using runtime::richtext::PlainText;
using runtime::richtext::ReadRtf;
using RtfRun = runtime::richtext::Run;
using runtime::richtext::WriteRtf;
using support::Fmt;

// GTEST_SKIP returns from the function it stands in, so this has to be a macro; a helper function
// would only leave itself and the test would run on.
#define SKIP_WITHOUT_CORPUS() \
  if (!support::CorpusPresent()) GTEST_SKIP() << "no corpus beside the project"

// A missing file is recorded as a failure and then read as empty input, so the caller still gets a
// document. ADD_FAILURE is used because the fatal assertions contain a bare return, which does not
// compile in a function with a result.
Document ReadCorpus(const std::string& path) {
  const auto bytes = support::CorpusFile(path);
  if (!bytes) ADD_FAILURE() << "missing corpus file " << path;
  return ReadRtf(bytes.value_or(""));
}

// White space of any kind (and the '|' some converters put between table
// cells) counts as one space, so line and cell layout does not matter.
std::string Loose(const std::string& text) {
  // The pattern works on UTF-8 bytes, where C2 A0 is the no-break space. The + covers mixed runs,
  // so "a |\t b" becomes "a b".
  static const std::regex kSpace("(\\s|\xC2\xA0|\\|)+");
  std::string out = std::regex_replace(text, kSpace, " ");
  const size_t first = out.find_first_not_of(' ');
  // Text with nothing but white space must leave here, since substr would throw when given npos as
  // its start.
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') + 1 - first);
}

// The first run whose text contains `text`, or nullptr.
const RtfRun* RunWith(const Document& d, const std::string& text) {
  for (const auto& paragraph : d.paragraphs) {
    for (const RtfRun& run : paragraph.runs) {
      // The pointer refers into `d`, so the document must outlive it. A phrase that is split over
      // two runs is not found, because each run is searched by itself.
      if (run.text.find(text) != std::string::npos) return &run;
    }
  }
  return nullptr;
}

// Every file, the expected-output ones too (they read as plain text).
TEST(Corpus, EveryFileReadsAndRoundTrips) {
  SKIP_WITHOUT_CORPUS();
  const auto files = support::CorpusFiles("");
  // Guards against an empty or partial listing, with which the loop below would pass while
  // checking little or nothing.
  EXPECT_GE(files.size(), 140u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const Document d = ReadCorpus(path);
    ASSERT_FALSE(d.paragraphs.empty());
    const std::string rtf = WriteRtf(d);
    EXPECT_EQ(rtf.find('\0'), std::string::npos);
    // Compares the reader with the writer, not with the source file: text misread the first time
    // would still pass here. The tests below check the content itself.
    EXPECT_EQ(ReadRtf(rtf), d);
  }
}

// Files whose expected plain text our reading should contain line by line.
TEST(Corpus, TextMatchesTheExpectedText) {
  SKIP_WITHOUT_CORPUS();
  const std::pair<const char*, const char*> files[] = {
      {"joniles-rtfparserkit/testTextConversion.rtf", "joniles-rtfparserkit/testTextConversion.txt"},
      {"joshy-striprtf/TX_RTF32_18.0.541.501.rtf", "joshy-striprtf/TX_RTF32_18.0.541.501.txt"},
      {"joshy-striprtf/ansicpg1250.rtf", "joshy-striprtf/ansicpg1250.txt"},
      {"joshy-striprtf/bytes.rtf", "joshy-striprtf/bytes.txt"},
      {"joshy-striprtf/calcium_score.rtf", "joshy-striprtf/calcium_score.txt"},
      {"joshy-striprtf/encoding.rtf", "joshy-striprtf/encoding.txt"},
      {"joshy-striprtf/issue_11.rtf", "joshy-striprtf/issue_11.txt"},
      {"joshy-striprtf/issue_28.rtf", "joshy-striprtf/issue_28.txt"},
      {"joshy-striprtf/issue_37.rtf", "joshy-striprtf/issue_37.txt"},
      {"joshy-striprtf/nested_table.rtf", "joshy-striprtf/nested_table.txt"},
      {"joshy-striprtf/simple_table.rtf", "joshy-striprtf/simple_table.txt"},
      {"joshy-striprtf/specialchars.rtf", "joshy-striprtf/specialchars.txt"},
      {"joshy-striprtf/test_line_breaks_google_docs.rtf", "joshy-striprtf/test_line_breaks_google_docs.txt"},
      {"kota7-striprtf/brace_mismatch_1.rtf", "kota7-striprtf/brace_mismatch_1.ans"},
      {"kota7-striprtf/brace_mismatch_2.rtf", "kota7-striprtf/brace_mismatch_2.ans"},
      {"kota7-striprtf/eastasia.rtf", "kota7-striprtf/eastasia.ans"},
  };
  for (const auto& [rtf, expected] : files) {
    SCOPED_TRACE(rtf);
    // The whole text is loosened once, which turns our line breaks into spaces. An expected line
    // is therefore found even where we break it differently.
    const std::string ours = Loose(PlainText(ReadCorpus(rtf)));
    // A missing expected file gives an empty string, which leaves `lines` at zero and fails the
    // check after the loop.
    const std::string theirs = support::CorpusFile(expected).value_or("");
    size_t lines = 0;
    size_t start = 0;
    while (start < theirs.size()) {
      size_t end = theirs.find('\n', start);
      // The last line may lack a newline; its end is then the end of the text, and the next start
      // lies past it, which ends the loop.
      if (end == std::string::npos) end = theirs.size();
      const std::string line = Loose(theirs.substr(start, end - start));
      // Must come before the `continue` below, or a blank line would be looked at again forever.
      start = end + 1;
      if (line.empty()) continue;
      ++lines;
      // A plain substring search: neither the order of the lines nor extra text in our output is
      // checked.
      EXPECT_NE(ours.find(line), std::string::npos) << "expected line: " << line;
    }
    EXPECT_GT(lines, 0u);
  }
}

// `absent` has a default so that a row can name only the phrases it expects to find.
struct Phrases {
  const char* file;
  std::vector<std::string> present;
  std::vector<std::string> absent = {};
};

TEST(Corpus, KnownPhrasesDecode) {
  SKIP_WITHOUT_CORPUS();
  const Phrases cases[] = {
      // Word, GBK bytes in a \ansicpg936 document; Big5 and Korean fonts in
      // the same file; the English source lines are hidden text.
      {"brendonh-pyth/zh-cn.rtf",
       {"威力导演需要安装内容套件进阶版才能从手机版威力导演加载您的项目。", "Cht: 內容套件進階版",
        "Kor: 프리미엄 구성팩", "Deu: Premium Inhaltspaket"},
       {"needs to install"}},
      {"brendonh-pyth/cjk.rtf", {"協議"}},
      // \uN text with a face name in raw GBK bytes.
      {"erdomke-RtfPipe/Issue23.rtf", {"一日前无明显诱因出现发热，咳嗽。", "双肺呼吸音粗", "阿奇霉素片(希舒美)"}},
      // GBK under \fcharset134 fonts in a Western document.
      {"erdomke-RtfPipe/RtfParserTest_8.rtf", {"实验功能 - 队列窗鼠标右键菜单 > 展开文件夹 (仅支持下载)"}},
      {"kota7-striprtf/chinese-sas.rtf", {"SAS 系统", "姓名\t性别\t年龄\t身高（英寸）\t体重（磅）"}},
      {"erdomke-RtfPipe/RtfParserTest_5.rtf", {"バージョン 8.5", "リリース ノート"}},
      {"tbluemel-rtf.js/infer-double-width/source.rtf", {"要やフぎば要立クモフ刑香カルオ洋8宮"}},
      {"joniles-rtfparserkit/testUnicode.rtf", {"中国", "Česká republika", "Johann Strauß", "Արամ"}},
      {"joniles-rtfparserkit/testMultiByteHex.rtf", {"お元気ですか？"}},
      {"joniles-rtfparserkit/testJapaneseUtf8Encoding.rtf", {"中國"}},
      {"joniles-rtfparserkit/test950Encoding.rtf", {"Copyright © 2004-2013 Test Project"}},
      {"tbluemel-rtf.js/pile-of-poo/source.rtf", {"Iñtërnâtiônàlizætiøn☃💩"}},
      {"jgm-pandoc/unicode.rtf", {"“hi”‘hi’\uF0B7αä"}},
      {"LibreOffice-core/fdo85889-mac.rtf", {"ÒÚÛ"}},
      {"LibreOffice-core/fdo85889-pc.rtf", {"±≥≤"}},
      {"erdomke-RtfPipe/phprtflite/utf8.rtf", {"ąčęėįšųūžĄČĘĖĮŠŲŪŽ", "русский техт"}},
      // What must not leak into the body: \bin data, headers, unknown
      // destinations, the ANSI half of \upr.
      {"LibreOffice-core/bin-skipping.rtf", {"text"}, {"MUST NOT IMPORT"}},
      {"erdomke-RtfPipe/rtf2xml/headers_footers.rtf", {"Body Text page 3"}, {"Header", "Footer"}},
      {"erdomke-RtfPipe/Test01.rtf",
       {"\"αβχ\"", "[A] == [A] == [A] == [A]", "Unicode: [Γ] - ANSI-fallback: [G]", "\"[Γ]\"", "ignore: visible."},
       {"should not appear", "this neither"}},
      {"tbluemel-rtf.js/samples/simplepngbin.rtf", {}, {"PNG", "IHDR"}},
  };
  for (const Phrases& c : cases) {
    SCOPED_TRACE(c.file);
    // The text is not loosened here, so white space inside a phrase has to match exactly, such as
    // the tabs between the column titles of the SAS table.
    const std::string text = PlainText(ReadCorpus(c.file));
    for (const std::string& phrase : c.present) EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
    // Absence alone would also hold for an empty result, so where possible a row pairs it with a
    // phrase that must be present. The PNG row has only absent phrases.
    for (const std::string& phrase : c.absent) EXPECT_EQ(text.find(phrase), std::string::npos) << phrase;
  }
}

TEST(Corpus, ChineseFaceNamesDecode) {
  SKIP_WITHOUT_CORPUS();
  const Document issue23 = ReadCorpus("erdomke-RtfPipe/Issue23.rtf");
  const RtfRun* run = RunWith(issue23, "双肺呼吸音粗");
  // RunWith may return nullptr, and a fatal check is needed before the pointer is used.
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->format.face, "宋体");
  const Document zh = ReadCorpus("brendonh-pyth/zh-cn.rtf");
  // `run` now points into `zh`; each document stays a named local so that the pointers into it
  // remain valid.
  run = RunWith(zh, "威力导演");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->format.face, "宋体");
  // Sizes are in half points, so 22 is 11 pt.
  EXPECT_EQ(run->format.halfPoints, 22);
}

// WordPad files, whole.
TEST(Corpus, WordPadFilesExactly) {
  SKIP_WITHOUT_CORPUS();
  const Document hex = ReadCorpus("apache-tika/testRTFHexEscapeInsideWord.rtf");
  const CharFormat arial20 = Fmt().Face("Arial").Size(20);
  // Compares the entire document: one paragraph, one run and the format of the paragraph end. A
  // stray empty paragraph or a split run would fail.
  EXPECT_EQ(hex, (Document{{{{{"GOVERNO DO ESTADO DO ESPÍRITO SANTO", arial20}}, arial20}}}));

  const Document czech = ReadCorpus("apache-tika/testRTFWordPadCzechCharacters.rtf");
  // Fatal, because the lines below index all three paragraphs.
  ASSERT_EQ(czech.paragraphs.size(), 3u);
  const CharFormat calibri = Fmt().Face("Calibri").Size(22);
  EXPECT_EQ(czech.paragraphs[0].runs, (std::vector<RtfRun>{{"Článek týdne", calibri}}));
  EXPECT_EQ(czech.paragraphs[1].runs, (std::vector<RtfRun>{{"Část svitku s textem Knihy Izajáš", calibri}}));
  // PlainText takes a document, so the paragraph is wrapped in one of its own. This joins its runs
  // and leaves their boundaries out of the check.
  const std::string third = PlainText(Document{{czech.paragraphs[2]}});
  EXPECT_TRUE(third.starts_with("Svitky od Mrtvého moře jsou starověké židovské náboženské texty")) << third;
  // The thin spaces (U+2009) must survive as they are and not turn into ordinary spaces.
  EXPECT_NE(third.find("stol. př.\u2009n.\u2009l. a zaniklo"), std::string::npos) << third;
  EXPECT_TRUE(third.ends_with("století našeho letopočtu.")) << third;
}

TEST(Corpus, FormatsFromOtherPrograms) {
  SKIP_WITHOUT_CORPUS();
  const Document scripts = ReadCorpus("tbluemel-rtf.js/superscript-subscript/source.rtf");
  const RtfRun* super = RunWith(scripts, "super");
  const RtfRun* sub = RunWith(scripts, "sub");
  ASSERT_TRUE(super && sub);
  // Only the signs are checked: raised text has a positive offset and lowered text a negative one,
  // while the amount can depend on the font size.
  EXPECT_GT(super->format.offsetHalfPoints, 0);
  EXPECT_LT(sub->format.offsetHalfPoints, 0);

  const Document test01 = ReadCorpus("erdomke-RtfPipe/Test01.rtf");
  const RtfRun* bold = RunWith(test01, "bold");
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(bold->format.bold);
  const RtfRun* red = RunWith(test01, "αβχ");
  ASSERT_NE(red, nullptr);
  // Red is in the lowest byte and blue in the highest of the three, so 0x0000FF is pure red.
  EXPECT_EQ(red->format.colour, 0x0000FFu);
  EXPECT_TRUE(red->format.italic);
  // The run holds real Greek letters, yet keeps the name of the font they were written in.
  EXPECT_EQ(red->format.face, "Symbol");
  const RtfRun* strike = RunWith(test01, "strikethrough");
  ASSERT_NE(strike, nullptr);
  EXPECT_TRUE(strike->format.strikeOut);
}

}  // namespace
