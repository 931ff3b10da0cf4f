// Windows code pages as lookup tables, built once per page from glibc iconv,
// plus the UTF-8 helpers the reader and writer share. Internal to the room.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::richtext::detail {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr int kSymbolCodePage = 42;  // the Symbol font's own encoding
inline constexpr int kUtf8CodePage = 65001;

class CodePage {
 public:
  // The table for a Windows code page number; pages iconv does not know
  // fall back to 1252. Thread-safe; the tables live until exit.
  static const CodePage& Get(int number);
  // Whether Get(number) gives that page rather than the fallback.
  static bool Known(int number);

  int number() const { return number_; }
  bool utf8() const { return number_ == kUtf8CodePage; }
  bool IsLead(uint8_t byte) const { return single_[byte] == kLead; }
  // The character of a single byte, or kInvalid.
  char32_t Single(uint8_t byte) const { return single_[byte]; }
  // The character of a lead and trail byte, or kInvalid.
  char32_t Double(uint8_t lead, uint8_t trail) const {
    return double_.empty() ? kInvalid : double_[(size_t(lead) << 8) | trail];
  }
  // Bytes for a BMP character: 0 when the page has none, a byte value below
  // 0x100, or lead << 8 | trail. ASCII is not in the table.
  uint16_t Encode(char32_t c) const;

  static constexpr char32_t kInvalid = 0xFFFFFFFF;
  static constexpr char32_t kLead = 0xFFFFFFFE;

 private:
  explicit CodePage(int number);
  int number_;
  char32_t single_[256];
  std::vector<char32_t> double_;  // 64 K entries for DBCS pages
  std::vector<uint16_t> encode_;  // BMP character to bytes
};

// Windows charset (RTF \fcharset) to code page; 1 (default) gives the
// document's page.
int CodePageOfCharset(int charset, int documentCodePage);

void AppendUtf8(std::string& out, char32_t c);

// Decodes one scalar value at `pos`, advancing it; invalid sequences give
// U+FFFD and advance by one byte.
char32_t NextUtf8(std::string_view text, size_t& pos);

// A face name as documents keep it: valid UTF-8 without control characters
// or surrounding spaces, at most kMaxFaceBytes; empty when nothing is left.
std::string CleanFace(std::string_view face);

}  // namespace runtime::richtext::detail
