// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/TypedValue.h"
#include "runtime/core/template_model.h"

// Conversions at the toolkit boundary, in one place: typed values, GBK texts, colours, fonts,
// pictures.
namespace runtime::units {

// Integer, logical or double (truncated toward zero) as a 32-bit integer; nothing otherwise.
std::optional<int32_t> IntegerOf(const platform::TypedValue& value);
// A text argument as GBK bytes (an absent text is the empty text); nothing for a non-text.
std::optional<std::string> TextOf(const platform::TypedValue& value);
// A new text for the caller, absent when empty.
platform::TypedValue NewTextValue(std::string_view gbk);

std::string ToUtf8(std::string_view gbk);
std::string ToGbk(std::string_view utf8);

// Key flags of an event (1 Ctrl, 2 Shift, 4 Alt) and the Windows key code of a key.
int32_t KeyFlagsOf(guint state);
int32_t VirtualKeyOf(guint keyval);

// A COLORREF (0x00BBGGRR) as a toolkit colour; the automatic colour gives `automatic`.
GdkRGBA ToRgba(uint32_t colour, GdkRGBA automatic);
void SetSourceColour(cairo_t* cr, uint32_t colour, GdkRGBA automatic);

// A template font as a Pango description (the caller frees it); nullptr for no font, which
// means the system's default user-interface font.
PangoFontDescription* ToPangoFont(const Font* font);

// The decoded picture as a surface shared by every slot holding the same file; nullptr when
// there is no picture or it cannot be decoded.
cairo_surface_t* PictureSurface(const PictureData* picture);

}  // namespace runtime::units
