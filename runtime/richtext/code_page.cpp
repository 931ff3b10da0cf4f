/*
 * Translates between legacy code pages and Unicode, and reads and writes UTF-8 by hand. Building a
 * CodePage asks iconv about each high byte, and each byte pair where needed, then derives the
 * encoding table from the answers; later lookups need only the tables. Get builds pages on demand,
 * keeps them for the life of the process and substitutes Windows-1252 for numbers iconv cannot
 * open. CodePageOfCharset supplies the page number when only a font charset is known.
 */
#include "runtime/richtext/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace runtime::richtext::detail {

namespace {

// The Symbol font's letters and signs that differ from ASCII; the rest of its
// printable range is read as Windows-1252.
struct SymbolEntry {
  uint8_t byte;
  char32_t c;
};
constexpr SymbolEntry kSymbol[] = {
    {0x22, 0x2200}, {0x24, 0x2203}, {0x27, 0x220B}, {0x2A, 0x2217}, {0x2D, 0x2212}, {0x40, 0x2245},
    {0x41, 0x0391}, {0x42, 0x0392}, {0x43, 0x03A7}, {0x44, 0x0394}, {0x45, 0x0395}, {0x46, 0x03A6},
    {0x47, 0x0393}, {0x48, 0x0397}, {0x49, 0x0399}, {0x4A, 0x03D1}, {0x4B, 0x039A}, {0x4C, 0x039B},
    {0x4D, 0x039C}, {0x4E, 0x039D}, {0x4F, 0x039F}, {0x50, 0x03A0}, {0x51, 0x0398}, {0x52, 0x03A1},
    {0x53, 0x03A3}, {0x54, 0x03A4}, {0x55, 0x03A5}, {0x56, 0x03C2}, {0x57, 0x03A9}, {0x58, 0x039E},
    {0x59, 0x03A8}, {0x5A, 0x0396}, {0x5C, 0x2234}, {0x5E, 0x22A5}, {0x61, 0x03B1}, {0x62, 0x03B2},
    {0x63, 0x03C7}, {0x64, 0x03B4}, {0x65, 0x03B5}, {0x66, 0x03C6}, {0x67, 0x03B3}, {0x68, 0x03B7},
    {0x69, 0x03B9}, {0x6A, 0x03D5}, {0x6B, 0x03BA}, {0x6C, 0x03BB}, {0x6D, 0x03BC}, {0x6E, 0x03BD},
    {0x6F, 0x03BF}, {0x70, 0x03C0}, {0x71, 0x03B8}, {0x72, 0x03C1}, {0x73, 0x03C3}, {0x74, 0x03C4},
    {0x75, 0x03C5}, {0x76, 0x03D6}, {0x77, 0x03C9}, {0x78, 0x03BE}, {0x79, 0x03C8}, {0x7A, 0x03B6},
    {0x7E, 0x223C}, {0xA2, 0x2032}, {0xA3, 0x2264}, {0xA5, 0x221E}, {0xA7, 0x2663}, {0xA8, 0x2666},
    {0xA9, 0x2665}, {0xAA, 0x2660}, {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192}, {0xAF, 0x2193},
    {0xB0, 0x00B0}, {0xB1, 0x00B1}, {0xB2, 0x2033}, {0xB3, 0x2265}, {0xB4, 0x00D7}, {0xB6, 0x2202},
    {0xB7, 0x2022}, {0xB8, 0x00F7}, {0xB9, 0x2260}, {0xBA, 0x2261}, {0xBB, 0x2248}, {0xBC, 0x2026},
    {0xC6, 0x2205}, {0xC7, 0x2229}, {0xC8, 0x222A}, {0xCE, 0x2208}, {0xCF, 0x2209}, {0xD1, 0x2207},
    {0xD5, 0x220F}, {0xD6, 0x221A}, {0xD8, 0x00AC}, {0xD9, 0x2227}, {0xDA, 0x2228}, {0xE0, 0x25CA},
    {0xE5, 0x2211}, {0xF2, 0x222B},
};

// iconv names; pages without their own table borrow a close relative.
const char* IconvName(int number, char* buffer, size_t size) {
  // The result is either a literal or the caller's buffer, so the buffer must outlive its use.
  switch (number) {
    case 936: case 10008: case 20936: case 54936: return "CP936";
    case 932: case 10001: return "CP932";
    case 949: case 10003: case 51949: return "CP949";
    case 950: case 10002: return "CP950";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20127: return "ASCII";
    default:
      // 28592 becomes ISO-8859-2. Any other unlisted number, such as 1251, becomes CP1251, and
      // only opening it shows whether iconv knows the name.
      if (number >= 28591 && number <= 28606) {
        std::snprintf(buffer, size, "ISO-8859-%d", number - 28590);
      } else {
        std::snprintf(buffer, size, "CP%d", number);
      }
      return buffer;
  }
}

// Converts a few bytes; kInvalid unless they make exactly one character,
// kLead when they are the start of one.
char32_t ConvertOne(iconv_t cd, const uint8_t* bytes, size_t count) {
  // Clears what an earlier call left in the shared converter, so each probe starts from the
  // initial state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Room for four bytes, so count must not exceed that; callers pass one or two.
  char in[4];
  for (size_t i = 0; i < count; ++i) in[i] = char(bytes[i]);
  unsigned char out[32];
  char* inPtr = in;
  size_t inLeft = count;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
    // EINVAL means the input ended inside a character, which marks a lead byte; other errors mean
    // the bytes are not valid.
    return errno == EINVAL ? CodePage::kLead : CodePage::kInvalid;
  }
  // Stateful converters may hold a character back until flushed.
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1)) return CodePage::kInvalid;
  // One character is four bytes of UTF-32. A code that yields two, such as a letter with a
  // combining mark, gives eight and is refused.
  if (sizeof out - outLeft != 4) return CodePage::kInvalid;
  const char32_t c = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return CodePage::kInvalid;
  return c;
}

iconv_t Open(int number) {
  char buffer[24];
  // Naming the byte order keeps iconv from writing a byte order mark, which would count as an
  // extra character.
  return iconv_open("UTF-32LE", IconvName(number, buffer, sizeof buffer));
}

}  // namespace

CodePage::CodePage(int number) : number_(number) {
  // ASCII is filled in without asking iconv, so it maps to itself on every page but Symbol, which
  // overrides part of it below.
  for (int b = 0; b < 0x80; ++b) single_[b] = char32_t(b);
  for (int b = 0x80; b < 0x100; ++b) single_[b] = kInvalid;
  // For UTF-8 the high bytes stay kInvalid and the encoding table stays empty, so Encode returns
  // 0.
  if (number == kUtf8CodePage) return;
  iconv_t cd = Open(number == kSymbolCodePage ? 1252 : number);
  if (cd == iconv_t(-1)) return;
  bool dbcs = false;
  for (int b = 0x80; b < 0x100; ++b) {
    const uint8_t byte = uint8_t(b);
    single_[b] = ConvertOne(cd, &byte, 1);
    dbcs |= single_[b] == kLead;
  }
  if (dbcs) {
    // Indexed by lead << 8 | trail, so the pair 0x81 0x40 sits at 0x8140. Pages without lead bytes
    // skip this table.
    double_.assign(0x10000, kInvalid);
    for (int lead = 0x80; lead < 0x100; ++lead) {
      if (single_[lead] != kLead) continue;
      for (int trail = 0x01; trail < 0x100; ++trail) {
        const uint8_t pair[2] = {uint8_t(lead), uint8_t(trail)};
        const char32_t c = ConvertOne(cd, pair, 2);
        // A pair that is still incomplete starts a longer code, which this table cannot hold.
        double_[size_t(lead) << 8 | size_t(trail)] = c == kLead ? kInvalid : c;
      }
    }
  }
  iconv_close(cd);
  if (number == kSymbolCodePage) {
    // Laid over the Windows-1252 values before encode_ is filled, so that the high bytes encode as
    // Symbol's signs.
    for (const SymbolEntry& e : kSymbol) single_[e.byte] = e.c;
  }
  // Encoding inverts decoding, so whatever is written reads back the same.
  encode_.assign(0x10000, 0);
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t c = single_[b];
    // The lowest code wins when several decode to the same character, and single bytes go in
    // before pairs. Zero marks a free slot.
    if (c >= 0x80 && c < 0x10000 && encode_[c] == 0) encode_[c] = uint16_t(b);
  }
  for (size_t code = 0; code < double_.size(); ++code) {
    const char32_t c = double_[code];
    if (c >= 0x80 && c < 0x10000 && encode_[c] == 0) encode_[c] = uint16_t(code);
  }
}

uint16_t CodePage::Encode(char32_t c) const {
  // Zero means no code. ASCII gets zero too, as it is never entered in the table, so callers must
  // handle it themselves.
  return c < encode_.size() ? encode_[c] : 0;
}

const CodePage& CodePage::Get(int number) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<CodePage>> owned;
  // Several numbers may point at one page: every unknown number shares the page for 1252. Nothing
  // is erased, so returned references stay valid.
  static std::map<int, const CodePage*> byNumber;
  // Held while a page is built as well, so two threads cannot build the same one.
  std::lock_guard lock(mutex);
  if (auto found = byNumber.find(number); found != byNumber.end()) return *found->second;
  bool known = number == kUtf8CodePage || number == kSymbolCodePage;
  if (!known && number > 0 && number <= 65535) {
    iconv_t cd = Open(number);
    known = cd != iconv_t(-1);
    if (known) iconv_close(cd);
  }
  const int actual = known ? number : 1252;
  auto& page = owned[actual];
  if (!page) page.reset(new CodePage(actual));
  byNumber[number] = page.get();
  return *page;
}

// Get answers an unknown number with the page for 1252, so the numbers differ. Asking also builds
// and caches the page.
bool CodePage::Known(int number) { return Get(number).number() == number; }

// Charset 204 gives 1251 whatever the document uses; charset 1 and unlisted values follow the
// document's page.
int CodePageOfCharset(int charset, int documentCodePage) {
  switch (charset) {
    case 0: return 1252;
    case 1: return documentCodePage;
    case 2: return kSymbolCodePage;
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return documentCodePage;
  }
}

// The value is not checked, so c must be a valid code point. U+20AC takes the three-byte branch
// and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  size_t length;
  if (c < 0x80) {
    out.push_back(char(c));
    return;
  } else if (c < 0x800) {
    bytes[0] = char(0xC0 | (c >> 6));
    bytes[1] = char(0x80 | (c & 0x3F));
    length = 2;
  } else if (c < 0x10000) {
    bytes[0] = char(0xE0 | (c >> 12));
    bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = char(0x80 | (c & 0x3F));
    length = 3;
  } else {
    bytes[0] = char(0xF0 | (c >> 18));
    bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = char(0x80 | (c & 0x3F));
    length = 4;
  }
  out.append(bytes, length);
}

// Needs pos < text.size(). Every path advances pos, so a loop over the text ends; a bad sequence
// costs one byte, so a good character right after it is still read.
char32_t NextUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  const uint8_t b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int length;
  char32_t c;
  char32_t min;
  // C0 and C1 could only start overlong forms and F5 upward would pass U+10FFFF, so they fall to
  // the last branch along with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (text.size() - pos < size_t(length)) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    const uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    c = c << 6 | (b & 0x3F);
  }
  // The minimum catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800, and is refused.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += size_t(length);
  return c;
}

}  // namespace runtime::richtext::detail
