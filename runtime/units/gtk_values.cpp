// SPDX-License-Identifier: MIT
#include "runtime/units/gtk_values.h"

#include <cmath>
#include <cstring>
#include <map>

#include "runtime/core/gbk.h"
#include "platform/Events.h"
#include "runtime/core/values.h"
#include "runtime/image/picture.h"

namespace runtime::units {

// Turns the runtime's values into what GTK, Pango and cairo take, and GTK's input into what the
// runtime expects. Typed values yield a number or text only when their type allows it, and
// otherwise nothing, so callers can tell a mismatch from a zero or an empty text. Key states, key
// values, colours and fonts are mapped afresh on each call. Pictures are the exception: their
// decoded surfaces stay in a cache that all callers share.
std::optional<int32_t> IntegerOf(const platform::TypedValue& value) {
  switch (value.type) {
    case platform::TypeCode::Integer:
      return value.AsInteger();
    case platform::TypeCode::Logical:
      return value.AsLogical() ? 1 : 0;
    case platform::TypeCode::Double: {
      double number = std::trunc(value.AsDouble());
      // Written as a negated range test so that NaN, which fails both comparisons, is refused too;
      // casting such a number would be undefined. Truncation comes first: -2.7 gives -2, and
      // 2147483647.9 still fits, but 2147483648.0 gives nothing.
      if (!(number >= INT32_MIN && number <= INT32_MAX)) return std::nullopt;
      return static_cast<int32_t>(number);
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string> TextOf(const platform::TypedValue& value) {
  if (value.type != platform::TypeCode::Text) return std::nullopt;
  return std::string(runtime::TextOf(value.AsText()));
}

platform::TypedValue NewTextValue(std::string_view gbk) {
  return platform::TypedValue::Text(runtime::NewTextOrAbsent(gbk));
}

std::string ToUtf8(std::string_view gbk) { return GbkToUtf8(gbk); }
std::string ToGbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

// Other state bits, such as Caps Lock or held mouse buttons, are dropped.
int32_t KeyFlagsOf(guint state) {
  int32_t flags = 0;
  if (state & GDK_CONTROL_MASK) flags |= platform::kKeyCtrl;
  if (state & GDK_SHIFT_MASK) flags |= platform::kKeyShift;
  if (state & GDK_MOD1_MASK) flags |= platform::kKeyAlt;
  return flags;
}

int32_t VirtualKeyOf(guint keyval) {
  // Letters are folded to upper case, so 'a' and 'A' both give 0x41; for letters and digits the
  // key value is already the Windows code.
  guint upper = gdk_keyval_to_upper(keyval);
  if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return static_cast<int32_t>(upper);
  // Both ranges are contiguous, so an offset is enough: F5 gives 0x70 + 4 = 0x74, and keypad 7
  // gives 0x67.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return 0x70 + static_cast<int32_t>(keyval - GDK_KEY_F1);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return 0x60 + static_cast<int32_t>(keyval - GDK_KEY_KP_0);
  struct Pair {
    guint keyval;
    int32_t code;
  };
  // Left and right modifiers share one code. Shift+Tab usually arrives as ISO_Left_Tab, so it
  // needs its own entry to count as Tab.
  static constexpr Pair kKeys[] = {
      {GDK_KEY_BackSpace, 0x08}, {GDK_KEY_Tab, 0x09},       {GDK_KEY_ISO_Left_Tab, 0x09}, {GDK_KEY_Return, 0x0D},
      {GDK_KEY_KP_Enter, 0x0D},  {GDK_KEY_Shift_L, 0x10},   {GDK_KEY_Shift_R, 0x10},      {GDK_KEY_Control_L, 0x11},
      {GDK_KEY_Control_R, 0x11}, {GDK_KEY_Alt_L, 0x12},     {GDK_KEY_Alt_R, 0x12},        {GDK_KEY_Pause, 0x13},
      {GDK_KEY_Caps_Lock, 0x14}, {GDK_KEY_Escape, 0x1B},    {GDK_KEY_space, 0x20},        {GDK_KEY_Page_Up, 0x21},
      {GDK_KEY_Page_Down, 0x22}, {GDK_KEY_End, 0x23},       {GDK_KEY_Home, 0x24},         {GDK_KEY_Left, 0x25},
      {GDK_KEY_Up, 0x26},        {GDK_KEY_Right, 0x27},     {GDK_KEY_Down, 0x28},         {GDK_KEY_Insert, 0x2D},
      {GDK_KEY_Delete, 0x2E},    {GDK_KEY_Menu, 0x5D},      {GDK_KEY_KP_Multiply, 0x6A},  {GDK_KEY_KP_Add, 0x6B},
      {GDK_KEY_KP_Subtract, 0x6D}, {GDK_KEY_KP_Decimal, 0x6E}, {GDK_KEY_KP_Divide, 0x6F},
  };
  for (const auto& pair : kKeys) {
    if (pair.keyval == keyval) return pair.code;
  }
  return 0;
}

GdkRGBA ToRgba(uint32_t colour, GdkRGBA automatic) {
  // Tested before the bytes are split, since the marker is not a colour to be drawn.
  if (colour == platform::kAutomaticColour) return automatic;
  // Red is the lowest byte: 0x0000FF is pure red, 0xFF0000 pure blue. The top byte is ignored and
  // the result is opaque.
  return GdkRGBA{(colour & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0, ((colour >> 16) & 0xff) / 255.0, 1.0};
}

void SetSourceColour(cairo_t* cr, uint32_t colour, GdkRGBA automatic) {
  GdkRGBA rgba = ToRgba(colour, automatic);
  gdk_cairo_set_source_rgba(cr, &rgba);
}

// The caller owns the description and frees it with pango_font_description_free.
PangoFontDescription* ToPangoFont(const Font* font) {
  if (font == nullptr) return nullptr;
  PangoFontDescription* description = pango_font_description_new();
  // The template names Windows faces; fall back to the CJK fonts a Linux desktop has.
  std::string families = ToUtf8(font->faceName);
  if (!families.empty()) families += ",";
  // Pango tries the families in order, so the template's own face wins when it is installed.
  families += "SimSun,WenQuanYi Zen Hei,Noto Sans CJK SC,Noto Sans CJK,sans-serif";
  pango_font_description_set_family(description, families.c_str());
  // A negative height is the character height in pixels; a positive one the cell height.
  int pixels = font->height < 0 ? -font->height : static_cast<int>(std::lround(font->height * 0.85));
  // Height -16 gives 16 pixels, 20 gives 17, and 0 ends up as 12.
  if (pixels == 0) pixels = 12;
  // An absolute size is in device units, so the screen's DPI does not scale it.
  pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
  pango_font_description_set_weight(description, static_cast<PangoWeight>(font->weight > 0 ? font->weight : 400));
  if (font->italic) pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
  return description;
}

// The cache keeps the surface, so callers must not destroy it. Null means no picture, or one that
// could not be decoded.
cairo_surface_t* PictureSurface(const PictureData* picture) {
  if (picture == nullptr || !picture->bytes) return nullptr;
  // Decoded once per file, kept for the life of the process like the template itself. The
  // entry holds the bytes too, so their address cannot be reused by another file.
  struct Entry {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    cairo_surface_t* surface;
  };
  static std::map<const std::vector<uint8_t>*, Entry> cache;
  auto found = cache.find(picture->bytes.get());
  if (found != cache.end()) return found->second.surface;

  cairo_surface_t* surface = nullptr;
  if (auto decoded = image::Decode(*picture->bytes)) {
    std::vector<uint32_t> pixels = image::ToPremultipliedArgb32(*decoded);
    if (!pixels.empty()) {
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, decoded->width, decoded->height);
      // Cairo requires a flush before its pixels are written directly, and mark_dirty afterwards.
      cairo_surface_flush(surface);
      unsigned char* data = cairo_image_surface_get_data(surface);
      int stride = cairo_image_surface_get_stride(surface);
      for (int y = 0; y < decoded->height; ++y) {
        // Source rows are packed at the image width, while target rows start at cairo's stride, so
        // each row is copied separately.
        std::memcpy(data + static_cast<size_t>(y) * stride, pixels.data() + static_cast<size_t>(y) * decoded->width,
                    static_cast<size_t>(decoded->width) * 4);
      }
      cairo_surface_mark_dirty(surface);
    }
  }
  // A failed decode is stored as null too, so it is not tried again.
  cache[picture->bytes.get()] = {picture->bytes, surface};
  return surface;
}

}  // namespace runtime::units
