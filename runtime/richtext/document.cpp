/*
 * Brings a document into its normal form, tests whether it is already in it, and joins its text.
 * Normalized and IsNormalized take their rules from the same two helpers, FormatCleaner for
 * formats and TextCharOk for characters, so a rule changed there changes for both. CleanFace is
 * shared with the RTF reader, which applies it to font table names.
 */
#include "runtime/richtext/document.h"

#include <algorithm>

#include "runtime/richtext/code_page.h"

namespace runtime::richtext {

using detail::AppendUtf8;
using detail::NextUtf8;

namespace {

// Documents use few faces, so the last one cleaned is kept.
class FormatCleaner {
 public:
  CharFormat operator()(const CharFormat& format) {
    CharFormat out = format;
    out.face = Face(format.face);
    out.halfPoints = std::clamp(format.halfPoints, kMinHalfPoints, kMaxHalfPoints);
    out.offsetHalfPoints = std::clamp(format.offsetHalfPoints, -kMaxOffsetHalfPoints, kMaxOffsetHalfPoints);
    if (out.colour) *out.colour &= 0x00FFFFFF;
    return out;
  }

  // An empty face fails here, because Face gives the default name for it and the comparison then
  // differs.
  bool IsClean(const CharFormat& format) {
    return format.halfPoints >= kMinHalfPoints && format.halfPoints <= kMaxHalfPoints &&
           format.offsetHalfPoints >= -kMaxOffsetHalfPoints && format.offsetHalfPoints <= kMaxOffsetHalfPoints &&
           (!format.colour || *format.colour <= 0x00FFFFFF) && Face(format.face) == format.face;
  }

 private:
  // The returned reference points into the cache, so it holds until the next call with a different
  // face.
  const std::string& Face(const std::string& face) {
    if (!cleaned_ || face != in_) {
      in_ = face;
      out_ = detail::CleanFace(face);
      if (out_.empty()) out_ = CharFormat{}.face;
      cleaned_ = true;
    }
    return out_;
  }

  bool cleaned_ = false;
  std::string in_, out_;
};

// Whether a character at `pos` (advanced past it) is valid UTF-8 that run
// text may hold.
bool TextCharOk(std::string_view text, size_t& pos) {
  const size_t start = pos;
  const char32_t c = NextUtf8(text, pos);
  // NextUtf8 gives U+FFFD both for a broken sequence and for a real U+FFFD; the bytes EF BF BD
  // tell the real one apart.
  if (c == detail::kReplacement) return text.substr(start, pos - start) == "\xEF\xBF\xBD";
  return c >= 0x20 || c == '\t';
}

}  // namespace

namespace detail {

std::string CleanFace(std::string_view face) {
  std::string clean;
  for (size_t pos = 0; pos < face.size();) {
    const char32_t c = NextUtf8(face, pos);
    if (c >= 0x20) AppendUtf8(clean, c);
  }
  const auto trim = [](std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
      s.clear();
    } else {
      s = s.substr(first, s.find_last_not_of(' ') + 1 - first);
    }
  };
  trim(clean);
  if (clean.size() > kMaxFaceBytes) {
    // Steps back from the middle of a character to its first byte. One ASCII letter and 85
    // three-byte characters make 256 bytes; indexes 255 and 254 are continuation bytes, so the cut
    // falls at 253. A space may now be last, hence the second trim.
    size_t cut = kMaxFaceBytes;
    while (cut > 0 && (uint8_t(clean[cut]) & 0xC0) == 0x80) --cut;
    clean.resize(cut);
    trim(clean);
  }
  return clean;
}

}  // namespace detail

Document Normalized(const Document& document) {
  FormatCleaner clean;
  Document out;
  Paragraph current;
  const auto append = [&](const CharFormat& format, std::string&& text) {
    if (!current.runs.empty() && current.runs.back().format == format) {
      current.runs.back().text += text;
    } else {
      current.runs.push_back(Run{std::move(text), format});
    }
  };
  for (const Paragraph& paragraph : document.paragraphs) {
    for (const Run& run : paragraph.runs) {
      const CharFormat format = clean(run.format);
      // Text is copied in spans; only what must change is decoded.
      const std::string_view in = run.text;
      // `text` holds what is already settled; `span` is where the bytes not yet copied begin.
      std::string text;
      size_t span = 0;
      for (size_t pos = 0; pos < in.size();) {
        const uint8_t b = uint8_t(in[pos]);
        if (b >= 0x20 && b < 0x80) {
          ++pos;
          continue;
        }
        const size_t start = pos;
        if (TextCharOk(in, pos)) continue;
        pos = start;
        const char32_t c = NextUtf8(in, pos);
        // A real U+FFFD was accepted above, so here the value means a broken sequence. A control
        // character counts as valid but is left out.
        const bool valid = c != detail::kReplacement;
        text.append(in, span, start - span);
        span = pos;
        if (c == '\r' || c == '\n') {
          if (c == '\r' && pos < in.size() && in[pos] == '\n') span = ++pos;
          if (!text.empty()) append(format, std::move(text));
          // append either moves from `text` or copies it, so it is emptied here for both cases.
          text.clear();
          // A paragraph split off inside a run ends in that run's format; the paragraph's own end
          // format goes to the last piece.
          current.end = format;
          out.paragraphs.push_back(std::move(current));
          current = Paragraph{};
        } else if (!valid) {
          AppendUtf8(text, detail::kReplacement);
        }
      }
      text.append(in, span, in.size() - span);
      if (!text.empty()) append(format, std::move(text));
    }
    current.end = clean(paragraph.end);
    out.paragraphs.push_back(std::move(current));
    current = Paragraph{};
  }
  if (out.paragraphs.empty()) out.paragraphs.emplace_back();
  return out;
}

bool IsNormalized(const Document& document) {
  if (document.paragraphs.empty()) return false;
  FormatCleaner clean;
  for (const Paragraph& paragraph : document.paragraphs) {
    for (size_t i = 0; i < paragraph.runs.size(); ++i) {
      const Run& run = paragraph.runs[i];
      if (run.text.empty() || (i > 0 && paragraph.runs[i - 1].format == run.format)) return false;
      if (!clean.IsClean(run.format)) return false;
      const std::string_view text = run.text;
      for (size_t pos = 0; pos < text.size();) {
        const uint8_t b = uint8_t(text[pos]);
        if (b >= 0x20 && b < 0x80) {
          ++pos;
        } else if (!TextCharOk(text, pos)) {
          // CR and LF fail here too, since they would split the paragraph.
          return false;
        }
      }
    }
    if (!clean.IsClean(paragraph.end)) return false;
  }
  return true;
}

std::string PlainText(const Document& document) {
  std::string out;
  for (size_t i = 0; i < document.paragraphs.size(); ++i) {
    if (i > 0) out += '\n';
    for (const Run& run : document.paragraphs[i].runs) out += run.text;
  }
  return out;
}

}  // namespace runtime::richtext
