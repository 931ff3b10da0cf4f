/*
 * Prints rich text documents compactly for test failure messages and reads test files from a
 * corpus folder. Each PrintTo overload writes its own level and hands nested parts to the next one
 * down, from document through paragraph and run to format. The corpus functions share one root
 * folder and report its absence as an empty result, so a caller can tell and skip.
 */
#include "support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace runtime::richtext {

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must stay in the
// namespace of the types they print.
void PrintTo(const CharFormat& f, std::ostream* os) {
  *os << "{" << f.face << " " << f.halfPoints;
  if (f.offsetHalfPoints) *os << " offset " << f.offsetHalfPoints;
  if (f.bold) *os << " b";
  if (f.italic) *os << " i";
  if (f.underline) *os << " ul";
  if (f.strikeOut) *os << " strike";
  if (f.protectedText) *os << " protect";
  // Hex mode sticks to the stream, so it is set back before later sizes are printed.
  if (f.colour) *os << " colour " << std::hex << *f.colour << std::dec;
  *os << "}";
}

void PrintTo(const Run& run, std::ostream* os) {
  *os << "\"" << run.text << "\"";
  PrintTo(run.format, os);
}

void PrintTo(const Paragraph& paragraph, std::ostream* os) {
  *os << "[";
  for (const Run& run : paragraph.runs) {
    PrintTo(run, os);
    *os << " ";
  }
  *os << "end ";
  PrintTo(paragraph.end, os);
  *os << "]";
}

void PrintTo(const Document& document, std::ostream* os) {
  for (const Paragraph& paragraph : document.paragraphs) {
    PrintTo(paragraph, os);
    *os << "\n";
  }
}

}  // namespace runtime::richtext

namespace support {

namespace {
const std::filesystem::path kCorpus = std::filesystem::path(CORVALEN_CORPUS_DIR) / "rtf";
}

Runs RunsOf(const Document& document) {
  Runs runs;
  for (const Paragraph& paragraph : document.paragraphs) runs.push_back(paragraph.runs);
  return runs;
}

bool CorpusPresent() { return std::filesystem::is_directory(kCorpus); }

std::optional<std::string> CorpusFile(std::string_view relativePath) {
  std::ifstream file(kCorpus / relativePath, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> CorpusFiles(std::string_view suffix) {
  std::vector<std::string> files;
  if (!CorpusPresent()) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus)) {
    const std::string path = entry.path().lexically_relative(kCorpus).string();
    if (entry.is_regular_file() && path.ends_with(suffix)) files.push_back(path);
  }
  // Directory iteration has no specified order; sorting makes runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace support
