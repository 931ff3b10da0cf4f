// SPDX-License-Identifier: MIT
#include "runtime/units/caption_text.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/values.h"
#include "runtime/image/picture.h"

namespace runtime::units {
namespace {

constexpr GdkRGBA Grey(int level) { return {level / 255.0, level / 255.0, level / 255.0, 1.0}; }

void ShowAt(cairo_t* cr, PangoLayout* layout, double x, double y, const GdkRGBA& colour) {
  gdk_cairo_set_source_rgba(cr, &colour);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
}

// Weighted by how bright the eye finds each primary: pure green (0.587) counts as light, pure red
// (0.299) as dark.
bool IsLight(const GdkRGBA& colour) {
  return 0.299 * colour.red + 0.587 * colour.green + 0.114 * colour.blue > 0.5;
}

// Decodes a written file into a surface of its own; nullptr when it does not decode.
cairo_surface_t* DecodeSurface(std::span<const uint8_t> file) {
  auto picture = image::Decode(file);
  if (!picture) return nullptr;
  auto pixels = image::ToPremultipliedArgb32(*picture);
  if (pixels.empty()) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture->width, picture->height);
  // Cairo reports failure through an error surface rather than null, and that surface is still
  // released.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo requires a flush before its pixels are touched directly and a mark_dirty after, or it
  // may work from stale data.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Source rows are packed while cairo's may be padded to the stride, so rows are copied one by
  // one. The target offset counts bytes, the source offset pixels.
  const size_t row = static_cast<size_t>(picture->width) * 4;
  for (int y = 0; y < picture->height; ++y) {
    std::memcpy(data + static_cast<size_t>(y) * stride, pixels.data() + static_cast<size_t>(y) * picture->width, row);
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Draws a frame one pixel wide just inside the rectangle. The top and left strips stop one pixel
// short, so the top right and bottom left corners keep the bottom_right colour.
void Ring(cairo_t* cr, const GdkRectangle& r, const GdkRGBA& top_left, const GdkRGBA& bottom_right) {
  if (r.width <= 0 || r.height <= 0) return;
  gdk_cairo_set_source_rgba(cr, &bottom_right);
  cairo_rectangle(cr, r.x, r.y + r.height - 1, r.width, 1);
  cairo_rectangle(cr, r.x + r.width - 1, r.y, 1, r.height);
  cairo_fill(cr);
  gdk_cairo_set_source_rgba(cr, &top_left);
  cairo_rectangle(cr, r.x, r.y, r.width - 1, 1);
  cairo_rectangle(cr, r.x, r.y, 1, r.height - 1);
  cairo_fill(cr);
}

// Sizes stop at zero: a box 3 wide inset by 2 gets width 0, which Ring then skips.
GdkRectangle Inset(const GdkRectangle& r, int by) {
  return {r.x + by, r.y + by, std::max(0, r.width - 2 * by), std::max(0, r.height - 2 * by)};
}

}  // namespace

// --- CaptionText ---

CaptionText::~CaptionText() {
  if (layout_) g_object_unref(layout_);
  if (font_) pango_font_description_free(font_);
}

// Returns whether the text changed. The layout is only marked stale, as it may not exist before
// the first Prepare.
bool CaptionText::SetText(std::string_view gbk) {
  if (gbk == gbk_) return false;
  gbk_.assign(gbk);
  text_stale_ = true;
  return true;
}

// Owns the description ToPangoFont returns. Freeing the old one does not disturb the layout,
// because Pango keeps its own copy.
void CaptionText::SetFont(const Font* font) {
  if (font_) pango_font_description_free(font_);
  font_ = ToPangoFont(font);
  font_stale_ = true;
}

// Creates the layout on first use, since that needs a widget, and later passes on only what has
// changed, so that repeated draws can reuse the finished layout.
void CaptionText::Prepare(GtkWidget* widget, int width, const Style& style) {
  if (!layout_) {
    layout_ = gtk_widget_create_pango_layout(widget, nullptr);
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
  }
  if (text_stale_) {
    // Plain text: neither markup nor mnemonics, whatever the caption holds.
    pango_layout_set_text(layout_, ToUtf8(gbk_).c_str(), -1);
    text_stale_ = false;
  }
  if (font_stale_) {
    pango_layout_set_font_description(layout_, font_);
    font_stale_ = false;
  }
  // -1 means no width limit, for a single line. Wrapped text gets at least 1, so turning wrap on
  // or off always changes this value and the block below also updates the paragraph mode.
  const int laid_width = style.wrap ? std::max(width, 1) : -1;
  if (laid_width != laid_width_) {
    pango_layout_set_single_paragraph_mode(layout_, !style.wrap);
    // Pango counts in 1/1024 pixel: 120 pixels become 122880.
    pango_layout_set_width(layout_, laid_width < 0 ? -1 : laid_width * PANGO_SCALE);
    laid_width_ = laid_width;
  }
  // Clamped because it indexes the table below. Unwrapped text has no width to align within, so
  // Draw places it instead.
  const int alignment = std::clamp(style.horizontal, 0, 2);
  if (style.wrap && alignment != laid_alignment_) {
    static constexpr PangoAlignment kAlignments[] = {PANGO_ALIGN_LEFT, PANGO_ALIGN_CENTER, PANGO_ALIGN_RIGHT};
    pango_layout_set_alignment(layout_, kAlignments[alignment]);
    laid_alignment_ = alignment;
  }
}

void CaptionText::Draw(cairo_t* cr, GtkWidget* widget, const GdkRectangle& area, const Style& style) {
  if (gbk_.empty() || area.width <= 0 || area.height <= 0) return;
  // Must come before the extents are read, or they would describe the previous text, font or
  // width.
  Prepare(widget, area.width, style);

  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout_, nullptr, &logical);
  double x = area.x;
  if (!style.wrap) {
    // One line: placed by hand, so a new box width never needs a new layout.
    x -= logical.x;
    // A text 40 wide in a box of 100 moves right by 30; one 140 wide moves left by 20 and is cut
    // on both sides.
    if (style.horizontal == 1) x += (area.width - logical.width) / 2;
    if (style.horizontal == 2) x += area.width - logical.width;
  }
  // Taking off logical.y puts the top of the measured box, not the layout's origin, at the top of
  // the area.
  double y = area.y - logical.y;
  if (style.vertical == 1) y += (area.height - logical.height) / 2;
  if (style.vertical == 2) y += area.height - logical.height;

  const GdkRGBA colour = ToRgba(style.colour, style.automatic);
  cairo_save(cr);
  // Keeps long text and the shifted effect copies inside the area; cairo_restore lifts the clip
  // again.
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_clip(cr);
  // Effect copies are drawn first so that the text itself lies on top. A value outside the
  // enumeration matches no case and gives plain text.
  switch (static_cast<TextEffect>(style.effect)) {
    case TextEffect::Raised:
      ShowAt(cr, layout_, x - 1, y - 1, Grey(255));
      break;
    case TextEffect::Sunken:
      ShowAt(cr, layout_, x + 1, y + 1, Grey(255));
      break;
    case TextEffect::Shadow:
      ShowAt(cr, layout_, x + 1, y + 1, Grey(64));
      break;
    case TextEffect::Outline: {
      // The edge contrasts with the text: black around a light colour, white around a dark one.
      const GdkRGBA edge = IsLight(colour) ? Grey(0) : Grey(255);
      static constexpr int kAround[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const auto& offset : kAround) ShowAt(cr, layout_, x + offset[0], y + offset[1], edge);
      break;
    }
    case TextEffect::None:
      break;
  }
  ShowAt(cr, layout_, x, y, colour);
  cairo_restore(cr);
}

// --- DrawnPicture ---

DrawnPicture::~DrawnPicture() { Reset(); }

// Releases the one surface reference held and counts a new generation, even when nothing was
// loaded; Load and Write both pass through here.
void DrawnPicture::Reset() {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  bytes_.reset();
  ++generation_;
}

void DrawnPicture::Load(const PictureData* picture) {
  Reset();
  if (picture == nullptr || !picture->bytes || picture->bytes->empty()) return;
  // Shares the picture's bytes rather than copying them.
  bytes_ = picture->bytes;
  surface_ = PictureSurface(picture);
  // Takes a reference of its own, which the destroy in Reset gives back. Write needs none, because
  // DecodeSurface hands over a new surface.
  if (surface_) cairo_surface_reference(surface_);
}

// False only for a value that is not a byte set. An empty set clears the picture, and bytes that
// do not decode are still kept, leaving no surface and a size of 0.
bool DrawnPicture::Write(const platform::TypedValue& value) {
  if (value.type != platform::TypeCode::ByteSet) return false;
  auto file = BytesOf(value.AsBytes());
  Reset();
  if (file.empty()) return true;
  bytes_ = std::make_shared<const std::vector<uint8_t>>(file.begin(), file.end());
  surface_ = DecodeSurface(*bytes_);
  return true;
}

platform::TypedValue DrawnPicture::Read() const {
  if (!present()) return platform::TypedValue::Bytes(nullptr);
  // Gives back the file as it was stored, not a fresh encoding of the surface.
  return platform::TypedValue::Bytes(NewByteSet(*bytes_));
}

int DrawnPicture::width() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }
int DrawnPicture::height() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }

// Returns a new surface the caller must destroy: the picture laid over black, with pixels of the
// key colour made fully transparent. Null gives null, and the automatic colour means no key.
cairo_surface_t* KeyedOverBlack(cairo_surface_t* picture, uint32_t key) {
  if (picture == nullptr) return nullptr;
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  if (key == platform::kAutomaticColour) return out;

  // Matched on the picture's own opaque pixels, not on their mix with black.
  cairo_surface_flush(picture);
  cairo_surface_flush(out);
  const cairo_format_t format = cairo_image_surface_get_format(picture);
  const bool readable = format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24;
  // The key has red in its low byte and cairo's pixels have it in the third, so the two are
  // swapped: 0x0000FF becomes 0xFF0000.
  const uint32_t wanted = ((key & 0xff) << 16) | (key & 0xff00) | ((key >> 16) & 0xff);
  const unsigned char* source = cairo_image_surface_get_data(picture);
  unsigned char* target = cairo_image_surface_get_data(out);
  const int source_stride = cairo_image_surface_get_stride(picture);
  const int target_stride = cairo_image_surface_get_stride(out);
  for (int y = 0; y < height; ++y) {
    auto* dest = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(y) * target_stride);
    // Other formats cannot be read as 32-bit pixels, so for them the match falls back to the
    // result already painted.
    const auto* from = readable ? reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(y) * source_stride)
                                : dest;
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = from[x];
      // The top byte of RGB24 is undefined and must not be read as alpha. Translucent pixels are
      // never keyed, even when their colour bits match.
      const bool opaque = format == CAIRO_FORMAT_RGB24 || (pixel >> 24) == 0xff || !readable;
      // Zero is transparent in premultiplied ARGB, alpha and colour alike.
      if (opaque && (pixel & 0xffffff) == wanted) dest[x] = 0;
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

// --- edges ---

int EdgeWidth(Edge edge) {
  switch (edge) {
    case Edge::None: return 0;
    case Edge::Single: return 1;
    case Edge::Sunken:
    case Edge::Raised: return 2;
  }
  // Reached only by a value outside the enumeration.
  return 0;
}

// Draws inside the area and returns the edge's width, so a caller can tell how much is taken from
// each side. Sunken is dark at the top left and light at the bottom right, Raised the reverse;
// both use a second ring one pixel further in.
int DrawEdge(cairo_t* cr, const GdkRectangle& area, Edge edge) {
  switch (edge) {
    case Edge::None:
      break;
    case Edge::Single:
      Ring(cr, area, Grey(100), Grey(100));
      break;
    case Edge::Sunken:
      Ring(cr, area, Grey(160), Grey(255));
      Ring(cr, Inset(area, 1), Grey(105), Grey(227));
      break;
    case Edge::Raised:
      Ring(cr, area, Grey(227), Grey(105));
      Ring(cr, Inset(area, 1), Grey(255), Grey(160));
      break;
  }
  return EdgeWidth(edge);
}

}  // namespace runtime::units
