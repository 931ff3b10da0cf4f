// The note editor's content without any toolkit: paragraphs of runs, each run
// with one character format. The RTF reader and writer convert it to and from
// the RTF text the editor exchanges with note files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runtime::richtext {

// What a run looks like.
struct CharFormat {
  std::string face = "宋体";   // UTF-8 face name
  int halfPoints = 18;         // size in half-points (9 pt)
  int offsetHalfPoints = 0;    // baseline offset, positive raises
  bool bold = false, italic = false, underline = false, strikeOut = false, protectedText = false;
  std::optional<uint32_t> colour;  // COLORREF 0x00BBGGRR; nullopt = automatic
  bool operator==(const CharFormat&) const = default;
};

// Run text is UTF-8 without paragraph breaks. A tab is "\t"; a line break
// inside the paragraph (RTF \line) is U+2028 LINE SEPARATOR.
struct Run {
  std::string text;
  CharFormat format;
  bool operator==(const Run&) const = default;
};

// An empty runs vector is an empty paragraph. `end` is the format of the
// paragraph mark: what an empty paragraph shows and what typing at the end
// of the paragraph continues with.
struct Paragraph {
  Paragraph() = default;
  explicit(false) Paragraph(std::vector<Run> runs, CharFormat end = {}) : runs(std::move(runs)), end(std::move(end)) {}
  std::vector<Run> runs;
  CharFormat end;
  bool operator==(const Paragraph&) const = default;
};

// At least one paragraph; the last one is not followed by an empty one.
struct Document {
  std::vector<Paragraph> paragraphs;
  bool operator==(const Document&) const = default;
};

// Ranges a format is held to; the reader clamps to them.
inline constexpr int kMinHalfPoints = 2;      // 1 pt
inline constexpr int kMaxHalfPoints = 3276;   // 1638 pt
inline constexpr int kMaxOffsetHalfPoints = 3276;
inline constexpr size_t kMaxFaceBytes = 255;  // longer face names are cut

// The form a document takes after writing and reading it back: runs with the
// same format joined, empty runs dropped, CR/LF in run text split the
// paragraph, invalid UTF-8 becomes U+FFFD, other C0 controls than tab are
// dropped, sizes and offsets clamped, colours masked to 24 bits, face names
// trimmed and cut to kMaxFaceBytes (an empty one becomes the default face),
// at least one paragraph.
// ReadRtf always returns documents in this form.
Document Normalized(const Document& document);
bool IsNormalized(const Document& document);  // Normalized(document) == document

// The text alone, paragraphs joined with "\n".
std::string PlainText(const Document& document);

}  // namespace runtime::richtext
