// SPDX-License-Identifier: MIT
#include "runtime/core/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace runtime {
namespace {

// Converts as far as it can; on a bad sequence writes `replacement` and skips `skip` bytes.
std::string Convert(const char* to, const char* from, std::string_view input, std::string_view replacement,
                    size_t skip_width) {
  std::string output;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return output;
  output.reserve(input.size() * 2);
  char* in = const_cast<char*>(input.data());
  size_t in_left = input.size();
  char buffer[4096];
  while (in_left > 0) {
    char* out = buffer;
    size_t out_left = sizeof buffer;
    size_t result = iconv(cd, &in, &in_left, &out, &out_left);
    output.append(buffer, static_cast<size_t>(out - buffer));
    if (result != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut at the end): replace and step over it.
    output.append(replacement);
    size_t step = skip_width == 0 ? 1 : skip_width;
    if (skip_width == 0) {
      // A UTF-8 character: skip its lead byte and its continuation bytes.
      while (step < in_left && (static_cast<unsigned char>(in[step]) & 0xC0) == 0x80) ++step;
    }
    if (step > in_left) step = in_left;
    in += step;
    in_left -= step;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return output;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8, "?", 0); }

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", 1); }

}  // namespace runtime
