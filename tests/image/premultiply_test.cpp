/*
 * Checks ToPremultipliedArgb32 on hand-made pictures whose rows carry padding, and on ones whose
 * header and buffer disagree. Valid pictures must give one 32-bit word a pixel with alpha in the
 * top byte; inconsistent ones must give an empty vector.
 */
#include <gtest/gtest.h>

#include "runtime/image/picture.h"

namespace {

using runtime::image::Picture;
using runtime::image::PixelFormat;
using runtime::image::ToPremultipliedArgb32;

constexpr uint8_t kPad = 0xEE;  // stride padding, which must never be read as a pixel

TEST(ToPremultipliedArgb32, PremultipliesBgraIntoArgbWords) {
  Picture picture{.width = 2, .height = 2, .format = PixelFormat::Bgra32, .stride = 12};
  picture.pixels = {
      10,  20,  30,  255, /**/ 255, 3,   199, 128, /**/ kPad, kPad, kPad, kPad,
      50,  60,  70,  0,   /**/ 255, 255, 255, 1,   /**/ kPad, kPad, kPad, kPad,
  };
  // Each word is A, R, G, B from the top byte down, so 10, 20, 30, 255 becomes FF 1E 14 0A. In the
  // half-transparent pixel, 3 * 128 / 255 is about 1.5 and rounds to 2.
  EXPECT_EQ(ToPremultipliedArgb32(picture), (std::vector<uint32_t>{
                                                0xFF1E140Au,  // opaque: unchanged
                                                0x80640280u,  // half: 199->100, 3->2 (rounded), 255->128
                                                0x00000000u,  // transparent: colour dropped
                                                0x01010101u,  // rounding keeps colour <= alpha
                                            }));
}

TEST(ToPremultipliedArgb32, MakesBgrOpaque) {
  // Two 3-byte pixels and one pad byte make the stride of 7, so row 1 starts at an odd offset.
  Picture picture{.width = 2, .height = 2, .format = PixelFormat::Bgr24, .stride = 7};
  picture.pixels = {
      1,   2,   3,   /**/ 0, 0, 0, /**/ kPad,
      255, 255, 255, /**/ 9, 8, 7, /**/ kPad,
  };
  EXPECT_EQ(ToPremultipliedArgb32(picture),
            (std::vector<uint32_t>{0xFF030201u, 0xFF000000u, 0xFFFFFFFFu, 0xFF070809u}));
}

// A hand-made picture whose buffer does not match its header must not be read
// past its end.
TEST(ToPremultipliedArgb32, RefusesInconsistentPictures) {
  struct Case {
    const char* name;
    Picture picture;
  };
  // Each case breaks one rule: 15 bytes where 2 rows of 8 need 16, a stride of 5 where 2 pixels
  // need 6, and a width of -1. The 64-byte buffers are ample, so their length cannot be the reason
  // for refusal.
  const Case cases[] = {
      {"buffer one byte short",
       {.width = 2, .height = 2, .format = PixelFormat::Bgra32, .stride = 8, .pixels = std::vector<uint8_t>(15)}},
      {"stride narrower than a row",
       {.width = 2, .height = 2, .format = PixelFormat::Bgr24, .stride = 5, .pixels = std::vector<uint8_t>(64)}},
      {"negative size",
       {.width = -1, .height = 2, .format = PixelFormat::Bgra32, .stride = 4, .pixels = std::vector<uint8_t>(64)}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ToPremultipliedArgb32(c.picture).empty()) << c.name;
  }
}

}  // namespace
