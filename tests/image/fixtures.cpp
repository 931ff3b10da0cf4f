/*
 * Encodes small PNG and JPEG files into byte vectors with libpng and libjpeg, then derives damaged
 * copies of them. EncodePng and EncodeJpeg turn a spec into a file; the noisy and grey helpers
 * fill in such specs. The With functions take a file by value and return a changed copy; those
 * that need a chunk or marker segment find it by walking length fields. A failed PNG encoding or
 * search throws std::runtime_error, and no state is kept between calls.
 */
#include "fixtures.h"

#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace fixtures {
namespace {

void AppendToBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Nothing with a destructor lives here, as libpng may longjmp back to it.
bool WritePng(const PngSpec& spec, png_bytepp rows, Bytes* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports an error by jumping back here with a nonzero value. Both pointers were set
  // before setjmp and are not changed after it, so they still hold what must be freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToBytes, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) {
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  }
  if (!spec.transparency.empty()) {
    png_set_tRNS(png, info, spec.transparency.data(),
                 static_cast<int>(spec.transparency.size()), nullptr);
  }
  // Writes the chunks that precede the image data, so the palette and transparency must already be
  // set.
  png_write_info(png, info);
  // Makes the Adam7 passes itself when interlacing is on, so rows are full width in both cases.
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

uint32_t ReadBe32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void WriteBe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A chunk is length, type, data, CRC over type and data.
void FixChunkCrc(Bytes& png, size_t chunk_start) {
  // For IHDR, with 13 bytes of data, the CRC runs over 17 bytes from offset 4 and is stored at
  // offset 21. The length field must be intact and the data already edited.
  const uint32_t length = ReadBe32(png, chunk_start);
  const uLong crc = crc32(0, png.data() + chunk_start + 4, length + 4);
  WriteBe32(png, chunk_start + 8 + length, static_cast<uint32_t>(crc));
}

size_t FindChunk(const Bytes& png, const char* type) {
  // Starts past the 8-byte signature; 12 is the length, type and CRC around the data. An IHDR at 8
  // with 13 data bytes puts the next chunk at 33.
  for (size_t at = 8; at + 12 <= png.size(); at += 12 + ReadBe32(png, at)) {
    if (std::memcmp(png.data() + at + 4, type, 4) == 0) return at;
  }
  throw std::runtime_error(std::string("no chunk ") + type);
}

// Offset of the first marker with one of the given codes, just past FF xx.
size_t FindMarker(const Bytes& jpeg, bool (*wanted)(uint8_t)) {
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    if (jpeg[at] != 0xFF) throw std::runtime_error("lost marker sync");
    const uint8_t code = jpeg[at + 1];
    if (wanted(code)) return at + 2;
    // The length counts its own two bytes but not the marker, so a segment at 2 with length 16 is
    // followed by one at 20.
    at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  }
  throw std::runtime_error("marker not found");
}

bool IsFrameHeader(uint8_t code) {
  // C4, C8 and CC lie in the range but are Huffman tables, a reserved code and arithmetic
  // conditioning, not frame headers.
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool IsScanHeader(uint8_t code) { return code == 0xDA; }

}  // namespace

Bytes EncodePng(const PngSpec& spec) {
  // Borrowed pointers into spec.rows, which must hold spec.height rows. The vector lives here
  // rather than in WritePng, so a jump there cannot skip its destructor.
  std::vector<png_bytep> rows;
  for (const Bytes& row : spec.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  Bytes out;
  if (!WritePng(spec, rows.data(), &out)) throw std::runtime_error("png encoding failed");
  return out;
}

Bytes EncodeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);  // a fixture bug exits with libjpeg's message
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = spec.width;
  cinfo.image_height = spec.height;
  cinfo.input_components = spec.components;
  cinfo.in_color_space = spec.input_space;
  // Derives defaults from in_color_space, so that is set before, and the overrides below come
  // after or they would be lost.
  jpeg_set_defaults(&cinfo);
  if (spec.file_space != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, spec.file_space);
  // jpeg_set_colorspace also sets this flag, so clearing it has to follow that call.
  if (!spec.adobe_marker) cinfo.write_Adobe_marker = FALSE;
  jpeg_set_quality(&cinfo, 95, TRUE);
  if (spec.progressive) jpeg_simple_progression(&cinfo);
  if (!spec.scans.empty()) {
    cinfo.scan_info = spec.scans.data();
    cinfo.num_scans = static_cast<int>(spec.scans.size());
  }
  cinfo.arith_code = spec.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t row_bytes = size_t(spec.width) * spec.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(spec.samples.data() + cinfo.next_scanline * row_bytes);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The buffer and size are final only after jpeg_finish_compress. The copy comes before free
  // because jpeg_mem_dest leaves the allocated buffer to the caller.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

Bytes NoisyRgb(int width, int height) {
  // The fixed seed gives the same picture on every run. Red rises with x and green with y, both
  // wrapping past 255: x = 63 with noise 31 gives 283, stored as 27.
  std::mt19937 random(7);
  Bytes samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      samples.push_back(static_cast<uint8_t>(x * 4 + random() % 32));
      samples.push_back(static_cast<uint8_t>(y * 4 + random() % 32));
      samples.push_back(static_cast<uint8_t>(random()));
    }
  }
  return samples;
}

Bytes NoisyPng() {
  PngSpec spec{.width = 64, .height = 64};
  const Bytes samples = NoisyRgb(64, 64);
  for (int y = 0; y < 64; ++y) {
    spec.rows.emplace_back(samples.begin() + y * 192, samples.begin() + (y + 1) * 192);
  }
  return EncodePng(spec);
}

Bytes NoisyJpeg(bool progressive) {
  return EncodeJpeg(
      {.width = 64, .height = 64, .progressive = progressive, .samples = NoisyRgb(64, 64)});
}

Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height) {
  const size_t ihdr = FindChunk(png, "IHDR");
  WriteBe32(png, ihdr + 8, width);
  WriteBe32(png, ihdr + 12, height);
  FixChunkCrc(png, ihdr);
  return png;
}

Bytes WithCorruptIdat(Bytes png, size_t count, bool fix_crc) {
  const size_t idat = FindChunk(png, "IDAT");
  const size_t length = ReadBe32(png, idat);
  // Centres the damage: with 1000 data bytes and a count of 16 it covers data offsets 492 to 507.
  // The count must not exceed the length.
  const size_t start = idat + 8 + length / 2 - count / 2;
  for (size_t i = 0; i < count; ++i) png[start + i] ^= 0x5A;
  if (fix_crc) FixChunkCrc(png, idat);
  return png;
}

Bytes WithJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
  // After FF Cn: length (2), precision (1), height (2), width (2).
  const size_t sof = FindMarker(jpeg, IsFrameHeader);
  jpeg[sof + 3] = static_cast<uint8_t>(height >> 8);
  jpeg[sof + 4] = static_cast<uint8_t>(height);
  jpeg[sof + 5] = static_cast<uint8_t>(width >> 8);
  jpeg[sof + 6] = static_cast<uint8_t>(width);
  return jpeg;
}

Bytes WithCorruptScan(Bytes jpeg, size_t count) {
  const size_t sos = FindMarker(jpeg, IsScanHeader);
  const size_t data = sos + (size_t{jpeg[sos]} << 8 | jpeg[sos + 1]);
  // FF 00 is a stuffed data byte, so the scan ends at the first FF followed by something else.
  size_t end = data;
  while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0x00)) ++end;
  const size_t start = data + (end - data) / 2 - count / 2;
  for (size_t i = 0; i < count; ++i) jpeg[start + i] ^= 0x5A;
  return jpeg;
}

Bytes WithBytesBeforeEoi(Bytes jpeg, size_t count) {
  if (jpeg.size() < 2 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9) {
    throw std::runtime_error("no EOI at the end");
  }
  jpeg.insert(jpeg.end() - 2, count, 0x00);
  return jpeg;
}

Bytes GreyPng(int width, int height) {
  PngSpec spec{.width = width, .height = height, .color_type = PNG_COLOR_TYPE_GRAY};
  spec.rows.assign(height, Bytes(width, 90));
  return EncodePng(spec);
}

Bytes GreyJpeg(int width, int height) {
  JpegSpec spec{.width = width, .height = height, .input_space = JCS_GRAYSCALE, .components = 1};
  spec.samples.assign(size_t(width) * height, 90);
  return EncodeJpeg(spec);
}

Bytes FirstHalf(Bytes file) {
  file.resize(file.size() / 2);
  return file;
}

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (uint8_t& b : out) b = static_cast<uint8_t>(random());
  return out;
}

Bytes Concat(std::string_view prefix, const Bytes& rest) {
  Bytes out(prefix.begin(), prefix.end());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace fixtures
