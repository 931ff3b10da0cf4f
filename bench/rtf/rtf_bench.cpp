// Times the RTF reader and writer on a 10 MB note of Chinese and Latin text in
// mixed formats and prints the figures beside the word processor yardsticks.
//   bench_rtf [--runs N] [--megabytes M]
// The last lines are "RESULT key value" for scripts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/richtext/rtf_reader.h"
#include "runtime/richtext/rtf_writer.h"

namespace {

using runtime::richtext::CharFormat;
using runtime::richtext::Document;
using runtime::richtext::Paragraph;
using runtime::richtext::Run;

// A word processor's times for the same work on a 10 MB RTF note.
constexpr double kYardstickToText = 2.9;
// The targets main prints, "< 2.9 s" and "< 4.5 s", are separate literals, so a change to either
// yardstick has to be made there as well.
constexpr double kYardstickToRtf = 4.5;

// Emits one to three bytes, so `c` must not exceed 0xFFFF; there is no four-byte form. For 0x4E00
// the last branch gives E4 B8 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Each attribute cycles with its own period, which mixes the combinations. Entry 7, for example,
// is 楷体 at 28 half-points, bold and italic, with colour 0xC00000.
std::vector<CharFormat> Formats() {
  std::vector<CharFormat> formats;
  const char* faces[] = {"宋体", "黑体", "楷体", "Arial", "Times New Roman"};
  const int sizes[] = {18, 18, 24, 28};
  const std::optional<uint32_t> colours[] = {std::nullopt, std::nullopt, 0x0000FF, 0xC00000};
  for (int i = 0; i < 24; ++i) {
    CharFormat f;
    f.face = faces[i % 5];
    f.halfPoints = sizes[i % 4];
    f.bold = i % 3 == 1;
    f.italic = i % 5 == 2;
    f.underline = i % 7 == 3;
    // Halving `i` keeps colour from moving in step with size, which also repeats every four
    // entries.
    f.colour = colours[(i / 2) % 4];
    formats.push_back(f);
  }
  // Entry 0 must stay the default format, because MakeNote falls back to index 0 for its
  // unformatted runs.
  formats.front() = CharFormat{};
  return formats;
}

// Paragraphs of Chinese and Latin words, the format changing every few
// words, until the note's RTF is about `bytes` long.
Document MakeNote(size_t bytes) {
  // The fixed seed makes runs comparable: one build gets the same note for the same size. Another
  // standard library may map the generator's output to different picks.
  std::mt19937 rng(2024);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const std::vector<CharFormat> formats = Formats();
  Document note;
  // Main's floor of 0.01 MB is well above this start, so the loop adds at least one paragraph.
  size_t estimate = 400;
  while (estimate < bytes) {
    Paragraph paragraph;
    const int words = 20 + pick(60);
    int w = 0;
    while (w < words) {
      Run run;
      // Two runs in three take the default format outright; the rest draw from all 24 entries, the
      // default included.
      run.format = formats[size_t(pick(3) == 0 ? pick(int(formats.size())) : 0)];
      const int count = 1 + pick(8);
      // Both limits matter: the run ends at its own count or at the paragraph's, and it gets at
      // least one word either way.
      for (int i = 0; i < count && w < words; ++i, ++w) {
        if (pick(5) < 3) {
          const int chars = 2 + pick(3);
          for (int c = 0; c < chars; ++c) AppendUtf8(run.text, char32_t(0x4E00 + pick(0x9FA5 - 0x4E00)));
          if (pick(6) == 0) AppendUtf8(run.text, pick(2) ? 0x3002 : 0xFF0C);  // 。，
          // The estimate counts RTF bytes, not UTF-8 bytes: three Chinese characters add 24 here
          // but take 9 in `run.text`.
          estimate += size_t(chars) * 8;
        } else {
          run.text += ' ';
          const int letters = 3 + pick(8);
          for (int c = 0; c < letters; ++c) run.text += char('a' + pick(26));
          estimate += size_t(letters) + 1;
        }
      }
      estimate += 8;
      paragraph.runs.push_back(std::move(run));
    }
    // back() is valid because a paragraph has at least 20 words and therefore at least one run.
    paragraph.end = paragraph.runs.back().format;
    estimate += 7;
    note.paragraphs.push_back(std::move(paragraph));
  }
  return runtime::richtext::Normalized(note);
}

// Needs `runs` of at least 1, which main ensures. An even count takes the upper of the two middle
// times: with 4 runs, index 2, the third smallest.
template <typename F>
double MedianSeconds(int runs, F&& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

const char* Verdict(double value, double limit) { return value <= limit ? "met" : "missed"; }

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  double megabytes = 10;
  // Options are read in pairs, so a last option without a value is ignored. A count that is not a
  // number becomes 0 and is raised to 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--megabytes") == 0) megabytes = std::max(0.01, std::atof(argv[i + 1]));
  }

  const Document note = MakeNote(size_t(megabytes * 1024 * 1024));
  std::string rtf = runtime::richtext::WriteRtf(note);
  size_t runCount = 0;
  for (const Paragraph& p : note.paragraphs) runCount += p.runs.size();
  // Checked once outside the timings. A mismatch does not stop the benchmark; it shows in the
  // heading and in the exit code.
  const bool same = runtime::richtext::ReadRtf(rtf) == note;

  std::string written;
  const double write = MedianSeconds(runs, [&] { written = runtime::richtext::WriteRtf(note); });
  Document read;
  const double toText = MedianSeconds(runs, [&] { read = runtime::richtext::ReadRtf(rtf); });
  // Timed as one piece of work rather than added up from the two figures above.
  const double toRtf = MedianSeconds(runs, [&] { written = runtime::richtext::WriteRtf(runtime::richtext::ReadRtf(rtf)); });

  std::printf("RTF note: %.1f MB, %zu paragraphs, %zu runs; reads back %s; medians of %d runs\n",
              double(rtf.size()) / (1024 * 1024), note.paragraphs.size(), runCount, same ? "equal" : "DIFFERENT",
              runs);
  std::printf("%-36s %10s %28s  %-10s %s\n", "figure", "Corvalen", "yardstick", "target", "verdict");
  std::printf("%-36s %8.3f s %21s %4.1f s  %-10s %s\n", "RTF to text (ReadRtf)", toText, "word processor",
              kYardstickToText, "< 2.9 s", Verdict(toText, kYardstickToText));
  std::printf("%-36s %8.3f s %21s %4.1f s  %-10s %s\n", "RTF to RTF again (ReadRtf+WriteRtf)", toRtf,
              "word processor", kYardstickToRtf, "< 4.5 s", Verdict(toRtf, kYardstickToRtf));
  std::printf("%-36s %8.3f s\n", "  of which document to RTF (WriteRtf)", write);
  std::printf("RESULT rtf_bytes %zu\n", rtf.size());
  std::printf("RESULT rtf_read_s %.4f\n", toText);
  std::printf("RESULT rtf_write_s %.4f\n", write);
  std::printf("RESULT rtf_round_trip_s %.4f\n", toRtf);
  // Only the round-trip comparison decides the exit code; a missed yardstick still returns 0.
  return same ? 0 : 1;
}
