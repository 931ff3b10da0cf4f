/*
 * Turns a Document into RTF text in two passes over its paragraphs. The first pass numbers the
 * faces and colours in use, because the font and colour tables must stand before the text that
 * refers to them by index. The second writes the text and, between runs, just the control words
 * for attributes that differ. The output string, the code page of the current face and a flag for
 * a pending parting space are shared by the emitting methods, so calls must follow the order of
 * the output. Text goes out as literals, then code page bytes, then Unicode escapes, whichever
 * fits first.
 */
#include "runtime/richtext/rtf_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/richtext/code_page.h"

#ifndef CORVALEN_RTF_GENERATOR
#define CORVALEN_RTF_GENERATOR "Corvalen"
#endif

namespace runtime::richtext {

using detail::CodePage;
using detail::NextUtf8;

namespace {

// Entries must be lower case and are matched whole, since CharsetOfFace lowers the name before it
// compares. The search is linear, so their order does not matter.
constexpr std::string_view kLatinFaces[] = {
    "arial", "arial black", "arial narrow", "book antiqua", "calibri", "cambria", "candara",
    "century gothic", "comic sans ms", "consolas", "constantia", "corbel", "courier", "courier new",
    "dejavu sans", "dejavu sans mono", "dejavu serif", "franklin gothic medium", "garamond", "georgia",
    "helvetica", "impact", "liberation mono", "liberation sans", "liberation serif", "lucida console",
    "lucida sans unicode", "microsoft sans serif", "ms sans serif", "ms serif", "noto mono", "noto sans",
    "noto serif", "open sans", "palatino linotype", "roboto", "segoe print", "segoe script", "segoe ui",
    "tahoma", "times", "times new roman", "trebuchet ms", "ubuntu", "verdana",
};

// Good for one Write: the tables fill up as it runs and the output is moved out at the end. Holds
// a reference to the document, which must outlive it.
class Writer {
 public:
  explicit Writer(const Document& document) : document_(document) {}

  std::string Write() {
    Collect();
    size_t textSize = 0;
    for (const Paragraph& p : document_.paragraphs) {
      for (const Run& r : p.runs) textSize += r.text.size();
    }
    // An estimate to save regrowth, not a limit; a three-byte UTF-8 character written as two \'hh
    // escapes takes eight characters.
    out_.reserve(textSize * 3 + 512 + document_.paragraphs.size() * 8);

    out_ += "{\\rtf1\\ansi\\ansicpg936\\deff0\\nouicompat\\deflang1033\\deflangfe2052{\\fonttbl";
    for (size_t i = 0; i < faces_.size(); ++i) {
      const int charset = CharsetOfFace(faces_[i]);
      out_ += "{\\f";
      Number(int(i));
      out_ += "\\fnil\\fcharset";
      Number(charset);
      out_ += ' ';
      afterWord_ = false;
      // The name is encoded in the page its own \fcharset announces, so a reader decodes the bytes
      // with the same one.
      const CodePage& page = *facePages_[i];
      for (size_t pos = 0; pos < faces_[i].size();) {
        const char32_t c = NextUtf8(faces_[i], pos);
        if (c == ';') {
          out_ += "\\'3b";  // a bare ';' would end the name
        } else {
          Char(c, page);
        }
      }
      out_ += ";}";
    }
    out_ += "}\r\n";
    if (!colours_.empty()) {
      // The empty first entry is index 0, the automatic colour; this is why Use numbers real
      // colours from 1.
      out_ += "{\\colortbl ;";
      for (uint32_t c : colours_) {
        out_ += "\\red";
        // Red sits in the low byte: 0xFF8000 gives \red0\green128\blue255.
        Number(int(c & 0xFF));
        out_ += "\\green";
        Number(int(c >> 8 & 0xFF));
        out_ += "\\blue";
        Number(int(c >> 16 & 0xFF));
        out_ += ';';
      }
      out_ += "}\r\n";
    }
    out_ += "{\\*\\generator " CORVALEN_RTF_GENERATOR ";}\\viewkind4\\uc1 \r\n";

    const Paragraph& first = document_.paragraphs.front();
    // front() needs at least one paragraph. An empty first paragraph has no run to start from, so
    // the format of its end serves.
    CharFormat current = first.runs.empty() ? first.end : first.runs.front().format;
    out_ += "\\pard";
    const int face = FaceIndex(current.face);
    page_ = facePages_[size_t(face)];
    Word("\\f", face);
    Word("\\fs", current.halfPoints);
    // Face and size are already written, so they are copied here and Changes adds just what else
    // departs from the defaults.
    CharFormat plain;
    plain.face = current.face;
    plain.halfPoints = current.halfPoints;
    Changes(plain, current);
    Word("\\lang", 2052);
    for (const Paragraph& paragraph : document_.paragraphs) {
      for (const Run& run : paragraph.runs) {
        Changes(current, run.format);
        current = run.format;
        // page_ is read after Changes, which may have switched it along with the face.
        Text(run.text, *page_);
      }
      // The paragraph mark has a format of its own, which must be in force before \par or it would
      // be lost on reading.
      Changes(current, paragraph.end);
      current = paragraph.end;
      out_ += "\\par\r\n";
      // The line end already closes \par, and a space after it would be read as text.
      afterWord_ = false;
    }
    out_ += "}\r\n";
    return std::move(out_);
  }

 private:
  void Collect() {
    for (const Paragraph& p : document_.paragraphs) {
      for (const Run& r : p.runs) Use(r.format);
      Use(p.end);
    }
    // Runs once all faces are known, so that facePages_ and faces_ share their indexes.
    for (const std::string& face : faces_) facePages_.push_back(&PageOfFace(face));
  }

  static const CodePage& PageOfFace(const std::string& face) {
    return CodePage::Get(CharsetOfFace(face) == 0 ? 1252 : 936);
  }

  void Use(const CharFormat& f) {
    // Most formats repeat the one before; only new ones need the tables.
    if (last_ && *last_ == f) return;
    // Points into the document rather than copying the format; the document does not change while
    // the writer lives.
    last_ = &f;
    if (!faceIndex_.contains(f.face)) {
      faceIndex_.emplace(f.face, int(faces_.size()));
      faces_.push_back(f.face);
    }
    if (f.colour && !colourIndex_.contains(*f.colour)) {
      colourIndex_.emplace(*f.colour, int(colours_.size()) + 1);
      colours_.push_back(*f.colour);
    }
  }

  // at() throws for a face Collect has not seen, so each format that is written must have passed
  // through Use.
  int FaceIndex(const std::string& face) const { return faceIndex_.at(face); }

  void Number(int value) {
    char buffer[16];
    char* end = buffer + sizeof buffer;
    char* p = end;
    // Negating as unsigned keeps the lowest int from overflowing. Digits fill the buffer from its
    // end, and the loop runs at least once so that 0 gives "0".
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
      *--p = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    out_.append(p, size_t(end - p));
  }

  // The parting space is only noted, not written: a following backslash ends the word by itself,
  // while text such as "1" after \lang2052 would otherwise join the number.
  void Word(std::string_view word, int value) {
    out_ += word;
    Number(value);
    afterWord_ = true;
  }

  void Word(std::string_view word) {
    out_ += word;
    afterWord_ = true;
  }

  // The control words that turn `from` into `to`.
  void Changes(const CharFormat& from, const CharFormat& to) {
    if (from == to) return;
    if (from.face != to.face) {
      const int face = FaceIndex(to.face);
      page_ = facePages_[size_t(face)];
      Word("\\f", face);
    }
    if (from.halfPoints != to.halfPoints) Word("\\fs", to.halfPoints);
    if (from.colour != to.colour) Word("\\cf", to.colour ? colourIndex_.at(*to.colour) : 0);
    if (from.bold != to.bold) Word(to.bold ? "\\b" : "\\b0");
    if (from.italic != to.italic) Word(to.italic ? "\\i" : "\\i0");
    if (from.underline != to.underline) Word(to.underline ? "\\ul" : "\\ulnone");
    if (from.strikeOut != to.strikeOut) Word(to.strikeOut ? "\\strike" : "\\strike0");
    if (from.protectedText != to.protectedText) Word(to.protectedText ? "\\protect" : "\\protect0");
    if (from.offsetHalfPoints != to.offsetHalfPoints) {
      if (to.offsetHalfPoints < 0) {
        Word("\\dn", -to.offsetHalfPoints);
      } else {
        Word("\\up", to.offsetHalfPoints);
      }
    }
  }

  void Text(const std::string& text, const CodePage& page) {
    for (size_t pos = 0; pos < text.size();) {
      const uint8_t b = uint8_t(text[pos]);
      // Plain ASCII is the common case and needs no decoding.
      if (b >= 0x20 && b < 0x7F && b != '\\' && b != '{' && b != '}') {
        if (afterWord_) out_ += ' ';
        afterWord_ = false;
        // Takes the whole stretch of plain characters in one append; only its first can need the
        // parting space.
        size_t end = pos + 1;
        while (end < text.size()) {
          const uint8_t e = uint8_t(text[end]);
          if (e < 0x20 || e >= 0x7F || e == '\\' || e == '{' || e == '}') break;
          ++end;
        }
        out_.append(text, pos, end - pos);
        pos = end;
        continue;
      }
      const char32_t c = NextUtf8(text, pos);
      if (c == '\t') {
        Word("\\tab");
      } else if (c == 0x2028) {
        Word("\\line");
      } else {
        Char(c, page);
      }
    }
  }

  // One or two code page bytes as \'hh escapes.
  void Hex(uint16_t bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char escape[8] = {'\\', '\'', 0, 0, '\\', '\'', 0, 0};
    size_t at = 0;
    // A value above 0xFF is a two-byte character, lead byte first: 0xB0A1 gives \'b0\'a1, while
    // 0xE9 fills just the first escape.
    if (bytes > 0xFF) {
      escape[2] = kDigits[bytes >> 12];
      escape[3] = kDigits[(bytes >> 8) & 0xF];
      at = 4;
    }
    escape[at + 2] = kDigits[(bytes >> 4) & 0xF];
    escape[at + 3] = kDigits[bytes & 0xF];
    out_.append(escape, at + 4);
  }

  void Unicode(unsigned unit) {
    out_ += "\\u";
    Number(unit < 0x8000 ? int(unit) : int(unit) - 0x10000);
    out_ += '?';
  }

  // One character as literal, escape, code page bytes or \uN?.
  void Char(char32_t c, const CodePage& page) {
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\' || c == '{' || c == '}') {
        // The backslash also ends a pending control word, so no space is needed here.
        out_ += '\\';
      } else if (afterWord_) {
        out_ += ' ';
      }
      out_ += char(c);
    } else if (const uint16_t bytes = c < 0x80 ? 0 : page.Encode(c); bytes != 0) {
      Hex(bytes);
    } else if (c < 0x80) {
      // Control characters are escaped because raw line ends are ignored in RTF; a zero becomes
      // \'00, so the output holds no zero byte.
      Hex(uint16_t(c));
    } else if (c < 0x10000) {
      Unicode(unsigned(c));
    } else {
      const unsigned v = unsigned(c) - 0x10000;
      Unicode(0xD800 + (v >> 10));
      Unicode(0xDC00 + (v & 0x3FF));
    }
    afterWord_ = false;
  }

  const Document& document_;
  const CharFormat* last_ = nullptr;  // the format Use saw last
  std::string out_;
  bool afterWord_ = false;  // a space must part the last control word from text
  std::vector<std::string> faces_;
  std::vector<const CodePage*> facePages_;
  const CodePage* page_ = nullptr;  // for the current face
  std::unordered_map<std::string, int> faceIndex_;
  std::vector<uint32_t> colours_;
  std::unordered_map<uint32_t, int> colourIndex_;
};

}  // namespace

int CharsetOfFace(const std::string& face) {
  std::string lower;
  for (char c : face) {
    // One non-ASCII byte settles the matter, as the listed faces are all ASCII.
    if (uint8_t(c) >= 0x80) return 134;
    lower += char(std::tolower(uint8_t(c)));
  }
  const bool latin = std::find(std::begin(kLatinFaces), std::end(kLatinFaces), lower) != std::end(kLatinFaces);
  return latin ? 0 : 134;
}

std::string_view Generator() { return CORVALEN_RTF_GENERATOR; }

std::string WriteRtf(const Document& document) {
  // Documents from the reader or the editor are mostly normal already.
  if (IsNormalized(document)) return Writer(document).Write();
  // The normalized temporary lives until the end of this full expression, long enough for the
  // reference Writer keeps.
  return Writer(Normalized(document)).Write();
}

}  // namespace runtime::richtext
