/*
 * Routes an encoded picture to the decoder its leading bytes call for, and turns decoded pixels
 * into packed premultiplied words for drawing. The two steps are independent: the conversion
 * trusts no field of the Picture and checks its sizes before reading a pixel.
 */
#include "runtime/image/picture.h"

#include <cstddef>

#include "runtime/image/signature.h"

namespace runtime::image {

std::optional<Picture> Decode(std::span<const uint8_t> file) {
  if (HasPngSignature(file)) return DecodePng(file);
  if (HasJpegSignature(file)) return DecodeJpeg(file);
  return std::nullopt;
}

namespace {

// Rounds to nearest, so 255 * a / 255 == a and nothing drifts darker.
uint32_t Premultiply(uint32_t channel, uint32_t alpha) {
  // Channel 1 at alpha 128 gives (128 + 127) / 255 = 1, where plain division would give 0.
  return (channel * alpha + 127) / 255;
}

}  // namespace

std::vector<uint32_t> ToPremultipliedArgb32(const Picture& picture) {
  const bool bgra = picture.format == PixelFormat::Bgra32;
  const size_t bytes_per_pixel = bgra ? 4 : 3;
  if (picture.width <= 0 || picture.height <= 0 || picture.stride < 0) return {};
  const size_t width = static_cast<size_t>(picture.width);
  const size_t height = static_cast<size_t>(picture.height);
  const size_t stride = static_cast<size_t>(picture.stride);
  const size_t row_bytes = width * bytes_per_pixel;
  if (stride < row_bytes) return {};
  // The last row only needs its pixels, not the full stride.
  const size_t size = picture.pixels.size();
  // Dividing avoids an overflow in height * stride. A Bgr24 picture 2 wide and 3 high with stride
  // 8 needs 6 + 2 * 8 = 22 bytes; with 21, 15 / 8 = 1 is below 2 and it is refused.
  if (size < row_bytes || (size - row_bytes) / stride < height - 1) return {};

  std::vector<uint32_t> out(width * height);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = picture.pixels.data() + y * stride;
    uint32_t* dest = out.data() + y * width;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * bytes_per_pixel;
      const uint32_t b = p[0], g = p[1], r = p[2];
      if (!bgra) {
        dest[x] = 0xFF000000u | r << 16 | g << 8 | b;
        continue;
      }
      const uint32_t a = p[3];
      // A premultiplied channel never exceeds alpha, so none spills into its neighbour.
      dest[x] = a << 24 | Premultiply(r, a) << 16 | Premultiply(g, a) << 8 |
                Premultiply(b, a);
    }
  }
  return out;
}

}  // namespace runtime::image
