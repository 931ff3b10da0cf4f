/*
 * Checks that JPEG files decode to tightly packed BGR rows with the right colours in the right
 * places. A table of codings and colour spaces feeds one parameterised test, which paints tiles
 * into a JpegSpec, encodes it, decodes the result and compares the centre of each tile through
 * ExpectNear. A second test covers a picture whose size is not a multiple of the block size. Size
 * and stride are asserted before pixels are read, since ExpectNear indexes the buffer without a
 * bounds check.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "runtime/image/picture.h"

namespace {

using fixtures::Bytes;
using runtime::image::Decode;
using runtime::image::Picture;
using runtime::image::PixelFormat;
using runtime::image::SourceFormat;

// JPEG is lossy; at quality 95 flat tiles stay well within this.
constexpr int kTolerance = 8;

// There is room for four stored samples, of which the test writes the first JpegCase::components;
// rgb is in R, G, B order although the decoder gives B, G, R.
struct Tile {
  std::array<uint8_t, 4> stored;  // samples as written, in the input space
  std::array<uint8_t, 3> rgb;     // expected on decoding
};

// A 48 x 32 picture of 3 x 2 flat 16 x 16 tiles: each tile fills whole
// blocks even with 2x2 chroma subsampling, so its centre keeps its colour,
// and misplaced rows, columns or channels show.
struct JpegCase {
  // Becomes the suffix of the gtest name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  J_COLOR_SPACE input_space;
  int components;
  J_COLOR_SPACE file_space;
  bool progressive;
  bool adobe_marker;
  std::array<Tile, 6> tiles;
};

constexpr std::array<Tile, 6> kRgbTiles = {{{{200, 60, 30}, {200, 60, 30}},
                                            {{20, 180, 90}, {20, 180, 90}},
                                            {{40, 40, 220}, {40, 40, 220}},
                                            {{240, 240, 240}, {240, 240, 240}},
                                            {{10, 10, 10}, {10, 10, 10}},
                                            {{128, 128, 0}, {128, 128, 0}}}};

// In the CMYK cases each expected channel is the stored one scaled by K. In CmykAdobe, {128, 255,
// 64, 128} gives 128 * 128 / 255 = 64, then 128 and 32. CmykPlain holds 255 minus those samples,
// {127, 0, 191, 127}, and expects the same colours.
const JpegCase kJpegCases[] = {
    {"Baseline", JCS_RGB, 3, JCS_UNKNOWN, false, true, kRgbTiles},
    {"Progressive", JCS_RGB, 3, JCS_UNKNOWN, true, true, kRgbTiles},
    {"StoredAsRgb", JCS_RGB, 3, JCS_RGB, false, true, kRgbTiles},
    {"Greyscale", JCS_GRAYSCALE, 1, JCS_UNKNOWN, false, true,
     {{{{0}, {0, 0, 0}},
       {{60}, {60, 60, 60}},
       {{128}, {128, 128, 128}},
       {{200}, {200, 200, 200}},
       {{255}, {255, 255, 255}},
       {{30}, {30, 30, 30}}}}},
    // Adobe files hold CMYK inverted: 255 means no ink.
    {"CmykAdobe", JCS_CMYK, 4, JCS_UNKNOWN, false, true,
     {{{{200, 60, 30, 255}, {200, 60, 30}},
       {{255, 255, 255, 100}, {100, 100, 100}},
       {{128, 255, 64, 128}, {64, 128, 32}},
       {{255, 255, 255, 255}, {255, 255, 255}},
       {{0, 0, 0, 255}, {0, 0, 0}},
       {{255, 0, 255, 255}, {255, 0, 255}}}}},
    {"YcckAdobe", JCS_CMYK, 4, JCS_YCCK, false, true,
     {{{{200, 60, 30, 255}, {200, 60, 30}},
       {{255, 255, 255, 100}, {100, 100, 100}},
       {{128, 255, 64, 128}, {64, 128, 32}},
       {{255, 255, 255, 255}, {255, 255, 255}},
       {{0, 0, 0, 255}, {0, 0, 0}},
       {{255, 0, 255, 255}, {255, 0, 255}}}}},
    // Without the Adobe marker the samples are plain ink amounts.
    {"CmykPlain", JCS_CMYK, 4, JCS_UNKNOWN, false, false,
     {{{{55, 195, 225, 0}, {200, 60, 30}},
       {{0, 0, 0, 155}, {100, 100, 100}},
       {{127, 0, 191, 127}, {64, 128, 32}},
       {{0, 0, 0, 0}, {255, 255, 255}},
       {{255, 255, 255, 0}, {0, 0, 0}},
       {{0, 255, 0, 0}, {255, 0, 255}}}}},
};

void ExpectNear(const Picture& picture, int x, int y, const std::array<uint8_t, 3>& rgb) {
  const uint8_t* p = picture.pixels.data() + size_t(y) * picture.stride + size_t(x) * 3;
  // Held as int so that a failure prints numbers rather than characters.
  const int b = p[0], g = p[1], r = p[2];
  EXPECT_TRUE(std::abs(b - rgb[2]) <= kTolerance && std::abs(g - rgb[1]) <= kTolerance &&
              std::abs(r - rgb[0]) <= kTolerance)
      << "at " << x << "," << y << " got BGR " << b << " " << g << " " << r << ", want "
      << int(rgb[2]) << " " << int(rgb[1]) << " " << int(rgb[0]);
}

// gtest finds this by argument-dependent lookup and prints the name instead of the raw bytes of
// the case.
void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }

class JpegDecodeTest : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecodeTest, GivesBgrTilesInPlace) {
  const JpegCase& c = GetParam();
  constexpr int kWidth = 48, kHeight = 32;
  fixtures::JpegSpec spec{.width = kWidth,
                          .height = kHeight,
                          .input_space = c.input_space,
                          .components = c.components,
                          .file_space = c.file_space,
                          .progressive = c.progressive,
                          .adobe_marker = c.adobe_marker};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The point x = 40, y = 20 falls in tile row 1, column 2, which is tile 5.
      const Tile& tile = c.tiles[(y / 16) * 3 + x / 16];
      spec.samples.insert(spec.samples.end(), tile.stored.begin(),
                          tile.stored.begin() + c.components);
    }
  }
  const auto picture = Decode(fixtures::EncodeJpeg(spec));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->source, SourceFormat::Jpeg);
  EXPECT_EQ(picture->format, PixelFormat::Bgr24);
  ASSERT_EQ(picture->width, kWidth);
  ASSERT_EQ(picture->height, kHeight);
  ASSERT_EQ(picture->stride, kWidth * 3);
  // 48 * 3 * 32 = 4608 bytes. Fatal on mismatch, because the loop below reads by offset.
  ASSERT_EQ(picture->pixels.size(), size_t(kWidth) * 3 * kHeight);
  // Tile 4 is sampled at (24, 24), eight pixels in from its top left corner and away from edges
  // where chroma blends with a neighbour.
  for (int i = 0; i < 6; ++i) ExpectNear(*picture, (i % 3) * 16 + 8, (i / 3) * 16 + 8, c.tiles[i].rgb);
}

INSTANTIATE_TEST_SUITE_P(Codings, JpegDecodeTest, testing::ValuesIn(kJpegCases),
                         [](const auto& info) { return info.param.name; });

// Sizes off the 8 x 8 block grid must not leak padding into rows or stride.
TEST(JpegDecode, OddSizeHasTightRows) {
  fixtures::JpegSpec spec{.width = 13, .height = 7};
  // A flat colour has no edges to blur, so all 91 pixels can be compared, including the last row
  // and column.
  for (int i = 0; i < 13 * 7; ++i) spec.samples.insert(spec.samples.end(), {200, 60, 30});
  const auto picture = Decode(fixtures::EncodeJpeg(spec));
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 13);
  ASSERT_EQ(picture->height, 7);
  // 13 * 3, with nothing added for the 16 pixels that whole blocks would span.
  ASSERT_EQ(picture->stride, 39);
  ASSERT_EQ(picture->pixels.size(), 39u * 7);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 13; ++x) ExpectNear(*picture, x, y, {200, 60, 30});
  }
}

}  // namespace
