#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "runtime/image/picture.h"
#include "runtime/image/signature.h"

namespace runtime::image {
namespace {

// Real progressive files use about ten scans; thousands of tiny scans over a
// large picture are only a way to burn CPU.
constexpr int kMaxScans = 500;

// All state libjpeg's callbacks reach, trivially destructible so that
// longjmp may leave any frame that holds it.
struct JpegSession {
  jpeg_error_mgr err;  // first, so the callbacks can cast back from cinfo->err
  std::jmp_buf jump;
  jpeg_progress_mgr progress;
  jpeg_decompress_struct cinfo;
  bool created;
  // Inputs of DecodeRows, kept here so that setjmp cannot clobber them.
  uint8_t* out;
  size_t stride;
  uint8_t* cmyk_row;
  bool adobe_inverted;
};

JpegSession& SessionOf(j_common_ptr cinfo) {
  return *reinterpret_cast<JpegSession*>(cinfo->err);
}

[[noreturn]] void OnError(j_common_ptr cinfo) { std::longjmp(SessionOf(cinfo).jump, 1); }

// Warnings about the file's metadata leave the pixels intact; every other
// warning means libjpeg is guessing (grey padding for missing data, skipped
// bytes, broken codes), and a guessed picture is not shown.
bool IsHarmlessWarning(int code) {
  return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC;
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && !IsHarmlessWarning(cinfo->err->msg_code)) OnError(cinfo);
}

void PrintNothing(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) OnError(cinfo);
}

// The setjmp functions below hold nothing with a destructor; after a jump the
// session is fit only for jpeg_destroy_decompress.
bool ReadHeader(JpegSession& s, const uint8_t* data, size_t size) {
  if (setjmp(s.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.progress = &s.progress;
  jpeg_mem_src(&s.cinfo, data, size);
  jpeg_read_header(&s.cinfo, TRUE);
  return true;
}

void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, size_t width, bool adobe_inverted) {
  for (size_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    // Adobe's writers store CMYK inverted (0 = full ink); undo either way so
    // that channel = (1 - ink) * (1 - black).
    const unsigned flip = adobe_inverted ? 0 : 255;
    const unsigned k = cmyk[3] ^ flip;
    bgr[0] = static_cast<uint8_t>(((cmyk[2] ^ flip) * k + 127) / 255);
    bgr[1] = static_cast<uint8_t>(((cmyk[1] ^ flip) * k + 127) / 255);
    bgr[2] = static_cast<uint8_t>(((cmyk[0] ^ flip) * k + 127) / 255);
  }
}

bool DecodeRows(JpegSession& s) {
  if (setjmp(s.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  const int expected_components = s.cmyk_row ? 4 : 3;
  if (s.cinfo.output_width != s.cinfo.image_width ||
      s.cinfo.output_height != s.cinfo.image_height ||
      s.cinfo.output_components != expected_components) {
    return false;
  }
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    uint8_t* dest = s.out + size_t{s.cinfo.output_scanline} * s.stride;
    JSAMPROW row = s.cmyk_row ? s.cmyk_row : dest;
    if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) return false;
    if (s.cmyk_row) CmykRowToBgr(s.cmyk_row, dest, s.cinfo.output_width, s.adobe_inverted);
  }
  // Reading on to EOI is what reveals a stream that desynchronised yet
  // decoded (bytes left over) or lost its end (premature EOF).
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

// Each block of the first scan costs at least one bit of Huffman code, so
// the smallest component's block count bounds the data from below.
bool FileCouldHoldBlocks(const jpeg_decompress_struct& cinfo, size_t file_size) {
  uint64_t fewest_blocks = UINT64_MAX;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    const uint64_t blocks = uint64_t{c.width_in_blocks} * c.height_in_blocks;
    if (blocks < fewest_blocks) fewest_blocks = blocks;
  }
  return fewest_blocks / 8 <= file_size;
}

std::optional<Picture> DecodeJpegSession(JpegSession& s, std::span<const uint8_t> file) {
  if (!ReadHeader(s, file.data(), file.size())) return std::nullopt;
  jpeg_decompress_struct& cinfo = s.cinfo;

  // Refused even though this libjpeg could decode it: arithmetic decoding is
  // a build option, and which files open should not depend on the build.
  if (cinfo.arith_code) return std::nullopt;
  const JDIMENSION width = cinfo.image_width, height = cinfo.image_height;
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) {
    return std::nullopt;
  }
  if (!FileCouldHoldBlocks(cinfo, file.size())) return std::nullopt;

  bool cmyk = false;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo.out_color_space = JCS_EXT_BGR;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      // libjpeg converts these only as far as CMYK; the rest is ours.
      cinfo.out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default:
      return std::nullopt;
  }

  Picture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.format = PixelFormat::Bgr24;
  picture.source = SourceFormat::Jpeg;
  picture.stride = static_cast<int>(width * 3);
  std::vector<uint8_t> cmyk_row;
  try {
    picture.pixels.resize(size_t{width} * 3 * height);
    if (cmyk) cmyk_row.resize(size_t{width} * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  s.out = picture.pixels.data();
  s.stride = size_t{width} * 3;
  s.cmyk_row = cmyk ? cmyk_row.data() : nullptr;
  s.adobe_inverted = cinfo.saw_Adobe_marker;
  if (!DecodeRows(s)) return std::nullopt;
  return picture;
}

}  // namespace

std::optional<Picture> DecodeJpeg(std::span<const uint8_t> file) {
  if (!HasJpegSignature(file)) return std::nullopt;
  JpegSession s{};
  s.cinfo.err = jpeg_std_error(&s.err);
  s.err.error_exit = OnError;
  s.err.emit_message = OnMessage;
  s.err.output_message = PrintNothing;
  s.progress.progress_monitor = OnProgress;
  std::optional<Picture> picture = DecodeJpegSession(s, file);
  if (s.created) jpeg_destroy_decompress(&s.cinfo);
  return picture;
}

}  // namespace runtime::image
