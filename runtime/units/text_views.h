// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

// What the editor and the edit box share: the runtime's default font, the system's colours,
// and line breaks between the program ("\r\n") and a text buffer ("\n").
namespace runtime::units {

// The Windows runtime's default font, 宋体 9 points, with Chinese stand-ins where it is not
// installed, so Chinese text never falls to a Latin font's fallback.
inline constexpr const char* kFontFamilies =
    "\"宋体\", \"SimSun\", \"NSimSun\", \"AR PL UMing CN\", \"Noto Serif CJK SC\", "
    "\"Noto Sans CJK SC\", \"WenQuanYi Zen Hei\", \"Droid Sans Fallback\", serif";
inline constexpr int kFontPoints = 9;
inline constexpr GdkRGBA kWindowColour{1, 1, 1, 1};      // the system's window colour
inline constexpr GdkRGBA kWindowTextColour{0, 0, 0, 1};  // and its window text colour
inline constexpr const char* kBorderColour = "#7a7a7a";

std::string CssColour(uint32_t colour, GdkRGBA automatic);

// Inside a buffer a paragraph break is "\n" alone, so that it counts one character; "\r\n" and
// a lone "\r" are breaks too. Outside, breaks are "\r\n", as the Windows controls give them.
std::string ToBufferBreaks(std::string_view text);
std::string ToWindowsBreaks(std::string_view text);

// The keys a focused text view keeps for itself: typing, and Enter when it has several lines.
// Tab moves the focus on and Esc closes the window, also from a text view; F-keys and
// shortcuts are the window's first, as accelerators come before the focused control.
bool TextViewTakesKey(guint keyval, GdkModifierType state, bool multiLine);

// Windows keeps one selection per control: the X primary selection would drop ours whenever
// another widget selects something, so the view does not take part in it.
void KeepOutOfPrimarySelection(GtkWidget* view);

}  // namespace runtime::units
