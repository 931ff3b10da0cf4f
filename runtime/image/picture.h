// Decoding of the picture files a note can embed (PNG and JPEG) into plain
// pixel buffers, plus the conversion into cairo's ARGB32 layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace runtime::image {

enum class SourceFormat { Png, Jpeg };

// Bgra32: 4 bytes per pixel, B G R A, straight (not premultiplied) alpha.
// Bgr24: 3 bytes per pixel, B G R, opaque.
enum class PixelFormat { Bgra32, Bgr24 };

struct Picture {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::Bgra32;
  SourceFormat source = SourceFormat::Png;
  int stride = 0;               // bytes per row
  std::vector<uint8_t> pixels = {};  // height * stride bytes
};

// Larger pictures are refused rather than decoded.
inline constexpr int kMaxDimension = 16384;

// Each returns nullopt for anything that does not decode cleanly: wrong
// signature, truncated or corrupt data, unsupported coding, dimensions of zero
// or above kMaxDimension. None of them prints anything.

// Any PNG colour type and bit depth; 16-bit files without gamma information
// are taken as sRGB.
std::optional<Picture> DecodePng(std::span<const uint8_t> file);   // -> Bgra32
// Baseline or progressive, Huffman-coded only; grey, YCbCr, RGB, CMYK and
// YCCK all come out as Bgr24. Any corrupt-data warning from libjpeg (missing
// data, bad codes, stray bytes) refuses the file, as do more than 500 scans.
std::optional<Picture> DecodeJpeg(std::span<const uint8_t> file);  // -> Bgr24
// Picks the decoder from the file's signature.
std::optional<Picture> Decode(std::span<const uint8_t> file);

// width * height words, row-major with no padding, each 0xAARRGGBB in native
// byte order with colour premultiplied by alpha (CAIRO_FORMAT_ARGB32, stride
// 4 * width). Returns an empty vector if the picture's buffer is smaller than
// its width, height and stride claim.
std::vector<uint32_t> ToPremultipliedArgb32(const Picture& picture);

}  // namespace runtime::image
