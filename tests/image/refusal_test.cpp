/*
 * Checks that damaged, truncated, oversized or unsupported input makes the decoders return nothing
 * and print nothing, and that the size limit falls exactly where it should. kRefusals pairs a
 * function that builds a file with the decoder to call, and one parameterised test runs them.
 * kLimitCases holds well-formed pictures at the limit and one pixel past it, in both directions
 * and formats.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures.h"
#include "runtime/image/picture.h"

namespace {

using fixtures::Bytes;
namespace image = runtime::image;

// Sniffing calls Decode, which is told no format; the other two call one format's decoder
// directly, so that a file of the wrong kind reaches it.
enum class Decoder { Sniffing, Png, Jpeg };

struct Refusal {
  std::string name;
  // Run inside the test rather than while the table is built, so a fixture that throws fails its
  // own case.
  std::function<Bytes()> make;
  Decoder decoder = Decoder::Sniffing;
};

// A progression of 631 valid scans on one grey component: each AC
// coefficient on its own band, refined one bit at a time.
Bytes JpegWithManyScans() {
  fixtures::JpegSpec spec{.width = 16, .height = 16, .input_space = JCS_GRAYSCALE, .components = 1};
  spec.samples.assign(16 * 16, 90);
  // Fields are component count, component indices, first and last coefficient, then previous and
  // current bit position. This first scan sends the DC coefficient at full precision.
  spec.scans.push_back({1, {0}, 0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) {
    spec.scans.push_back({1, {0}, k, k, 0, 9});
    // Refinement must go down one bit at a time, so each scan's previous position is al + 1: 9 to
    // 8 first, 1 to 0 last. With the opening scan that is 10 per coefficient, and 1 + 63 * 10 =
    // 631.
    for (int al = 8; al >= 0; --al) spec.scans.push_back({1, {0}, k, k, al + 1, al});
  }
  return fixtures::EncodeJpeg(spec);
}

Bytes ArithmeticJpeg() {
  // Nothing is damaged here: the file is a valid one whose coding the decoder is expected to
  // refuse.
  return fixtures::EncodeJpeg(
      {.width = 64, .height = 64, .arithmetic = true, .samples = fixtures::NoisyRgb(64, 64)});
}

// The cases with Claims in their name change only the header, so the compressed data still belongs
// to a 64 x 64 picture. The corrupt IDAT appears twice because a stale CRC alone would not show
// that damaged data with a matching CRC is refused too.
const Refusal kRefusals[] = {
    {"Empty", [] { return Bytes{}; }},
    {"EmptyToPng", [] { return Bytes{}; }, Decoder::Png},
    {"EmptyToJpeg", [] { return Bytes{}; }, Decoder::Jpeg},
    {"PngSignatureOnly", [] { return fixtures::Concat("\x89PNG\r\n\x1a\n", {}); }},
    {"JpegSoiOnly", [] { return Bytes{0xFF, 0xD8, 0xFF}; }},
    {"PngCutInHalf", [] { return fixtures::FirstHalf(fixtures::NoisyPng()); }},
    {"BaselineJpegCutInHalf", [] { return fixtures::FirstHalf(fixtures::NoisyJpeg(false)); }},
    {"ProgressiveJpegCutInHalf", [] { return fixtures::FirstHalf(fixtures::NoisyJpeg(true)); }},
    {"JpegWithoutEoi",
     [] {
       Bytes jpeg = fixtures::NoisyJpeg(false);
       // Drops just FF D9, leaving the entropy-coded data whole.
       jpeg.resize(jpeg.size() - 2);
       return jpeg;
     }},
    {"PngIdatCorruptStaleCrc", [] { return fixtures::WithCorruptIdat(fixtures::NoisyPng(), 16, false); }},
    {"PngIdatCorruptFixedCrc", [] { return fixtures::WithCorruptIdat(fixtures::NoisyPng(), 16, true); }},
    {"BaselineJpegScanCorrupt", [] { return fixtures::WithCorruptScan(fixtures::NoisyJpeg(false), 16); }},
    {"ProgressiveJpegScanCorrupt", [] { return fixtures::WithCorruptScan(fixtures::NoisyJpeg(true), 16); }},
    {"PngClaims20000x10", [] { return fixtures::WithPngSize(fixtures::NoisyPng(), 20000, 10); }},
    {"PngClaims10x20000", [] { return fixtures::WithPngSize(fixtures::NoisyPng(), 10, 20000); }},
    {"PngClaimsZeroWidth", [] { return fixtures::WithPngSize(fixtures::NoisyPng(), 0, 64); }},
    // Within the limit, but far more pixels than the file could encode.
    {"PngClaims16000x16000", [] { return fixtures::WithPngSize(fixtures::NoisyPng(), 16000, 16000); }},
    {"JpegClaims20000x10", [] { return fixtures::WithJpegSize(fixtures::NoisyJpeg(false), 20000, 10); }},
    {"JpegClaims10x20000", [] { return fixtures::WithJpegSize(fixtures::NoisyJpeg(false), 10, 20000); }},
    {"JpegClaimsZeroWidth", [] { return fixtures::WithJpegSize(fixtures::NoisyJpeg(false), 0, 64); }},
    {"ProgressiveJpegClaims16000x16000",
     [] { return fixtures::WithJpegSize(fixtures::NoisyJpeg(true), 16000, 16000); }},
    // What a stream that desynchronised but still filled every block leaves.
    {"JpegBytesLeftBeforeEoi", [] { return fixtures::WithBytesBeforeEoi(fixtures::NoisyJpeg(false), 64); }},
    {"ArithmeticJpeg", ArithmeticJpeg},
    {"JpegWithTooManyScans", JpegWithManyScans},
    {"RandomBytes", [] { return fixtures::RandomBytes(4096, 1); }},
    {"PngSignatureThenRandom", [] { return fixtures::Concat("\x89PNG\r\n\x1a\n", fixtures::RandomBytes(4096, 2)); }},
    {"JpegSoiThenRandom", [] { return fixtures::Concat("\xFF\xD8\xFF", fixtures::RandomBytes(4096, 3)); }},
    {"Gif", [] { return fixtures::Concat("GIF89a\x01\x00\x01\x00\x00\x00\x00;", {}); }},
    {"PngToJpegDecoder", fixtures::NoisyPng, Decoder::Jpeg},
    {"JpegToPngDecoder", [] { return fixtures::NoisyJpeg(false); }, Decoder::Png},
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, GivesNothingAndPrintsNothing) {
  const Refusal& r = GetParam();
  // Built before capturing starts, so that anything the encoders print is not blamed on the
  // decoder.
  const Bytes file = r.make();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  std::optional<image::Picture> picture;
  switch (r.decoder) {
    case Decoder::Sniffing: picture = image::Decode(file); break;
    case Decoder::Png: picture = image::DecodePng(file); break;
    case Decoder::Jpeg: picture = image::DecodeJpeg(file); break;
  }
  // Both captures end before the checks, or gtest's own failure messages would be swallowed.
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(picture.has_value());
  EXPECT_EQ(out + err, "");
}

INSTANTIATE_TEST_SUITE_P(BadInputs, RefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return info.param.name; });

// The refusals above must come from the damage, not from the pictures they
// start from.
TEST(RefusalTest, UndamagedSourcesDecode) {
  const Bytes sources[] = {fixtures::NoisyPng(), fixtures::NoisyJpeg(false),
                           fixtures::NoisyJpeg(true)};
  for (const Bytes& file : sources) {
    const auto picture = image::Decode(file);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 64);
    EXPECT_EQ(picture->height, 64);
  }
}

struct LimitCase {
  std::string name;
  std::function<Bytes()> make;
  // Expected outcome: true at the limit, false one pixel past it.
  bool decodes;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class DimensionLimitTest : public testing::TestWithParam<LimitCase> {};

// Genuine, well-formed pictures on either side of the limit, so that only the
// dimension check can tell them apart.
TEST_P(DimensionLimitTest, AppliesInEachDirection) {
  const LimitCase& c = GetParam();
  const auto picture = image::Decode(c.make());
  ASSERT_EQ(picture.has_value(), c.decodes);
}

// The names spell out 16384 and 16385 while the sizes follow kMaxDimension, so both need changing
// together. The other side is 2 or 8 pixels, which keeps the pictures cheap to encode.
const LimitCase kLimitCases[] = {
    {"Png16384Wide", [] { return fixtures::GreyPng(image::kMaxDimension, 2); }, true},
    {"Png16384High", [] { return fixtures::GreyPng(2, image::kMaxDimension); }, true},
    {"Png16385Wide", [] { return fixtures::GreyPng(image::kMaxDimension + 1, 2); }, false},
    {"Png16385High", [] { return fixtures::GreyPng(2, image::kMaxDimension + 1); }, false},
    {"Jpeg16384High", [] { return fixtures::GreyJpeg(8, image::kMaxDimension); }, true},
    {"Jpeg16384Wide", [] { return fixtures::GreyJpeg(image::kMaxDimension, 8); }, true},
    {"Jpeg16385Wide", [] { return fixtures::GreyJpeg(image::kMaxDimension + 1, 8); }, false},
    {"Jpeg16385High", [] { return fixtures::GreyJpeg(8, image::kMaxDimension + 1); }, false},
};

INSTANTIATE_TEST_SUITE_P(Limits, DimensionLimitTest, testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
