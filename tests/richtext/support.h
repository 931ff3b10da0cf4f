// Readable printing of documents for failure messages, and short ways to
// spell the formats and documents the tests expect.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/richtext/document.h"

namespace runtime::richtext {
void PrintTo(const CharFormat& format, std::ostream* os);
void PrintTo(const Run& run, std::ostream* os);
void PrintTo(const Paragraph& paragraph, std::ostream* os);
void PrintTo(const Document& document, std::ostream* os);
}  // namespace runtime::richtext

namespace support {

using runtime::richtext::CharFormat;
using runtime::richtext::Document;
using runtime::richtext::Paragraph;
using runtime::richtext::Run;

// Builds a CharFormat from the model's default: Fmt().Bold().Size(24).
struct Fmt {
  CharFormat f;
  Fmt& Face(std::string face) { f.face = std::move(face); return *this; }
  Fmt& Size(int halfPoints) { f.halfPoints = halfPoints; return *this; }
  Fmt& Offset(int halfPoints) { f.offsetHalfPoints = halfPoints; return *this; }
  Fmt& Bold() { f.bold = true; return *this; }
  Fmt& Italic() { f.italic = true; return *this; }
  Fmt& Underline() { f.underline = true; return *this; }
  Fmt& Strike() { f.strikeOut = true; return *this; }
  Fmt& Protected() { f.protectedText = true; return *this; }
  Fmt& Colour(uint32_t colourRef) { f.colour = colourRef; return *this; }
  operator CharFormat() const { return f; }
};

// Paragraphs as their runs only, for cases that do not look at the
// paragraph marks' formats.
using Runs = std::vector<std::vector<Run>>;
Runs RunsOf(const Document& document);

// The bytes of a file in the shared corpus, or nullopt when the corpus is not
// beside the project (or the file is missing).
std::optional<std::string> CorpusFile(std::string_view relativePath);
bool CorpusPresent();

// All files under the corpus folder whose names end in `suffix`.
std::vector<std::string> CorpusFiles(std::string_view suffix);

}  // namespace support
