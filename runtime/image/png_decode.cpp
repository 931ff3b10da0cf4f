#include <png.h>

#include <cstddef>
#include <limits>
#include <new>

#include "runtime/image/picture.h"
#include "runtime/image/signature.h"

namespace runtime::image {
namespace {

// png_image_free is safe on an image that was never opened or already freed.
struct PngImageGuard {
  png_image* image;
  ~PngImageGuard() { png_image_free(image); }
};

uint32_t ReadBigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Deflate expands at most 1032:1 (a 258-byte match in two bits), so a header
// claiming more pixel data than the whole file could carry is a lie; catching
// it here spares allocating the pixel buffer for it.
bool FileCouldHoldPixels(std::span<const uint8_t> file, uint64_t width, uint64_t height) {
  constexpr size_t kBitDepth = 24, kColourType = 25;
  uint64_t channels = 0;
  switch (file[kColourType]) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette index
    case 4: channels = 2; break;  // grey + alpha
    case 6: channels = 4; break;  // RGBA
    default: return false;
  }
  const uint64_t bits = width * height * channels * file[kBitDepth];
  const uint64_t min_filtered_bytes = (bits + 7) / 8;
  constexpr uint64_t kMaxDeflateRatio = 1032, kSlack = 4096;
  return min_filtered_bytes <= uint64_t{file.size()} * kMaxDeflateRatio + kSlack;
}

}  // namespace

std::optional<Picture> DecodePng(std::span<const uint8_t> file) {
  if (!HasPngSignature(file)) return std::nullopt;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  PngImageGuard guard{&image};
  // Reads only the chunks before the pixel data; libpng reports problems
  // through image.message and never prints.
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;

  const uint32_t width = image.width, height = image.height;
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) {
    return std::nullopt;
  }
  // libpng insists on IHDR first, so its fields sit at fixed offsets; check
  // that before FileCouldHoldPixels reads depth and colour type from there.
  constexpr size_t kIhdrEnd = 8 + 8 + 13 + 4;
  if (file.size() < kIhdrEnd || ReadBigEndian32(file.data() + 16) != width ||
      ReadBigEndian32(file.data() + 20) != height) {
    return std::nullopt;
  }
  if (!FileCouldHoldPixels(file, width, height)) return std::nullopt;

  image.format = PNG_FORMAT_BGRA;
  // Untagged 16-bit files are nearly always sRGB in practice, as browsers
  // assume; libpng would otherwise treat them as linear and brighten them.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

  const size_t stride = size_t{width} * 4;
  if (stride > static_cast<size_t>(std::numeric_limits<png_int_32>::max()) ||
      height > std::numeric_limits<size_t>::max() / stride) {
    return std::nullopt;
  }

  Picture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.format = PixelFormat::Bgra32;
  picture.source = SourceFormat::Png;
  picture.stride = static_cast<int>(stride);
  try {
    picture.pixels.resize(stride * height);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(),
                             static_cast<png_int_32>(stride), nullptr)) {
    return std::nullopt;
  }
  return picture;
}

}  // namespace runtime::image
