// Small pictures encoded in memory for the decoder tests, and the byte
// surgery used to damage them.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <string_view>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct PngSpec {
  int width = 0;
  int height = 0;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<Bytes> rows = {};     // packed as they appear in the file
  std::vector<png_color> palette = {};  // colour type 3 only
  Bytes transparency = {};          // tRNS alpha per palette entry
};
Bytes EncodePng(const PngSpec& spec);

struct JpegSpec {
  int width = 0;
  int height = 0;
  J_COLOR_SPACE input_space = JCS_RGB;   // layout of `samples`
  int components = 3;
  J_COLOR_SPACE file_space = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default
  bool progressive = false;
  bool arithmetic = false;
  bool adobe_marker = true;  // only changes CMYK files
  std::vector<jpeg_scan_info> scans = {};  // custom progression, if any
  Bytes samples = {};        // width * height * components
};
Bytes EncodeJpeg(const JpegSpec& spec);

// A 64 x 64 RGB picture of noise with a gradient, big enough that its
// compressed data spans many bytes.
Bytes NoisyRgb(int width, int height);
Bytes NoisyPng();
Bytes NoisyJpeg(bool progressive);

// Rewrites IHDR's width and height and repairs its CRC.
Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height);
// XORs `count` bytes in the middle of the first IDAT's data; the CRC is
// repaired only if asked, so either zlib or the CRC check must notice.
Bytes WithCorruptIdat(Bytes png, size_t count, bool fix_crc);
// Rewrites the frame header's width and height.
Bytes WithJpegSize(Bytes jpeg, uint16_t width, uint16_t height);
// XORs `count` bytes in the middle of the first scan's entropy-coded data.
Bytes WithCorruptScan(Bytes jpeg, size_t count);

// Inserts `count` zero bytes just before the final EOI marker.
Bytes WithBytesBeforeEoi(Bytes jpeg, size_t count);
// Flat grey pictures of any size, cheap to encode.
Bytes GreyPng(int width, int height);
Bytes GreyJpeg(int width, int height);

Bytes FirstHalf(Bytes file);
Bytes RandomBytes(size_t count, uint32_t seed);
Bytes Concat(std::string_view prefix, const Bytes& rest);

}  // namespace fixtures
