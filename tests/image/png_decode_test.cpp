/*
 * Checks that PNG files of several colour types and bit depths decode to BGRA with straight alpha.
 * Each table entry holds packed rows as the file stores them and the RGBA pixels they stand for;
 * the parameterised test encodes the rows with EncodePng, decodes the file and compares pixel by
 * pixel. Size, stride and buffer length are asserted first, because the comparison then indexes
 * the buffer directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "runtime/image/picture.h"

namespace {

using fixtures::Bytes;
using runtime::image::Decode;
using runtime::image::PixelFormat;
using runtime::image::SourceFormat;

// Expected colours are written in R, G, B, A order; the test reorders them to match the decoder's
// bytes.
struct Rgba {
  uint8_t r, g, b, a;
};

// Each case is a 3 x 2 picture, so that swapped width and height or a wrong
// stride shows up as misplaced pixels.
struct PngCase {
  std::string name;
  int color_type;
  int bit_depth;
  bool interlaced;
  std::vector<Bytes> rows;
  std::vector<Rgba> expected;  // row-major
  // Left empty, this and transparency make the encoder omit the PLTE and tRNS chunks.
  std::vector<png_color> palette = {};
  Bytes transparency = {};
};

// kPngCases copies this and the two tables below while statics are initialised, so they have to
// stay above it.
const std::vector<png_color> kPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};

const std::vector<Rgba> kRgbPixels = {{255, 0, 0, 255},    {0, 255, 0, 255},     {0, 0, 255, 255},
                                      {10, 20, 30, 255},   {255, 255, 255, 255}, {0, 0, 0, 255}};
// Three bytes a pixel. The interlaced case uses the same rows, since libpng splits them into
// passes itself, and must give the same pixels.
const std::vector<Bytes> kRgbRows = {{255, 0, 0, 0, 255, 0, 0, 0, 255},
                                     {10, 20, 30, 255, 255, 255, 0, 0, 0}};

// In Palette8WithTransparency the alpha list has two entries, so index 1 gets alpha 128 while 2
// and 3 stay at 255. In Palette2, 0x18 is 00 01 10 00 in binary: indices 0, 1, 2 and two padding
// bits.
const PngCase kPngCases[] = {
    {"Rgba8", PNG_COLOR_TYPE_RGBA, 8, false,
     {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}, {10, 20, 30, 40, 255, 255, 255, 255, 0, 0, 0, 255}},
     // Alpha stays straight: colour is not scaled by it.
     {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}, {255, 255, 255, 255}, {0, 0, 0, 255}}},
    {"Rgb8", PNG_COLOR_TYPE_RGB, 8, false, kRgbRows, kRgbPixels},
    {"Rgb8Interlaced", PNG_COLOR_TYPE_RGB, 8, true, kRgbRows, kRgbPixels},
    {"Palette8WithTransparency", PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1, 2}, {3, 2, 0}},
     {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {10, 20, 30, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}},
     kPalette, {255, 128}},
    // Indices 0 1 2 / 3 2 0 at two bits each, padded to a byte.
    {"Palette2", PNG_COLOR_TYPE_PALETTE, 2, false, {{0x18}, {0xE0}},
     {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}},
     kPalette},
    {"Grey8", PNG_COLOR_TYPE_GRAY, 8, false, {{0, 128, 255}, {1, 2, 254}},
     {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}, {1, 1, 1, 255}, {2, 2, 2, 255}, {254, 254, 254, 255}}},
    // 1 0 1 / 0 1 1 at one bit each.
    {"Grey1", PNG_COLOR_TYPE_GRAY, 1, false, {{0xA0}, {0x60}},
     {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}},
    {"GreyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false,
     {{0, 255, 128, 128, 255, 0}, {60, 10, 200, 200, 90, 255}},
     {{0, 0, 0, 255}, {128, 128, 128, 128}, {255, 255, 255, 0}, {60, 60, 60, 10}, {200, 200, 200, 200}, {90, 90, 90, 255}}},
    // Big-endian samples; 0x8080 must come out as 0x80, not as a linear
    // value re-encoded to sRGB (about 0xBC).
    {"Rgba16Untagged", PNG_COLOR_TYPE_RGBA, 16, false,
     {{0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, /**/ 0, 0, 0x80, 0x80, 0, 0, 0xFF, 0xFF, /**/ 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, /**/ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, /**/ 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
     {{255, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 255, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}},
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngDecodeTest : public testing::TestWithParam<PngCase> {};

TEST_P(PngDecodeTest, GivesBgraWithStraightAlpha) {
  const PngCase& c = GetParam();
  const Bytes file = fixtures::EncodePng({.width = 3,
                                          .height = 2,
                                          .color_type = c.color_type,
                                          .bit_depth = c.bit_depth,
                                          .interlaced = c.interlaced,
                                          .rows = c.rows,
                                          .palette = c.palette,
                                          .transparency = c.transparency});
  const auto picture = Decode(file);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->source, SourceFormat::Png);
  EXPECT_EQ(picture->format, PixelFormat::Bgra32);
  ASSERT_EQ(picture->width, 3);
  ASSERT_EQ(picture->height, 2);
  ASSERT_EQ(picture->stride, 12);
  ASSERT_EQ(picture->pixels.size(), 24u);
  for (size_t i = 0; i < c.expected.size(); ++i) {
    // Rows follow each other without padding, as the asserted stride of 12 shows, so pixel 4 at
    // byte 16 is column 1 of row 1.
    const uint8_t* p = picture->pixels.data() + 4 * i;
    const Rgba& e = c.expected[i];
    // Compared as ints so that a failure lists numbers, with the expected side swapped to B, G, R,
    // A.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{e.b, e.g, e.r, e.a}))
        << "pixel " << i % 3 << "," << i / 3;
  }
}

INSTANTIATE_TEST_SUITE_P(ColourTypes, PngDecodeTest, testing::ValuesIn(kPngCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
