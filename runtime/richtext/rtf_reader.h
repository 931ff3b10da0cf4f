// Reads the RTF a note file or another word processor holds into a Document.
#pragma once

#include <string_view>

#include "runtime/richtext/document.h"

namespace runtime::richtext {

// `bytes` starting with "{\rtf" (after a UTF-8 byte order mark and white
// space, also between the brace and \rtf) is read as RTF; anything else is
// plain text in GBK whose CR LF, LF and CR each end a paragraph (so a final
// line end gives a final empty paragraph). Plain text has the default format.
//
// How RTF maps onto the model:
// - \par (and \sect, \row, a backslash before a line end) ends a paragraph;
//   a last paragraph needs no \par, and a last \par adds no empty one.
// - \line gives U+2028, \tab and \cell a tab (the tab of a row's last cell is
//   dropped), \~ U+00A0, \- U+00AD, \_ U+2011; \page gives nothing.
// - Text not shown is not read: hidden text (\v), font/colour tables (read
//   for faces and colours), style sheet, information, pictures, objects,
//   shapes, headers, footers, footnotes, field instructions (the result is
//   read), list labels (\listtext, \pntext), \*-marked groups except \ud,
//   and the ANSI half of \upr.
// - Text without \fs and \f has the model's default size and face (the
//   editor's own); \plain returns to them, with the \deff face if defined.
//   \super and \sub raise and lower by a third of the size; \cf0 and colour
//   indexes past the table are automatic.
// - Code page of \'hh and raw 8-bit text: the font's \cpg, else its
//   \fcharset, else the document's (\ansicpg, \mac, \pc, \pca; 1252 by
//   default).
// Never fails: damaged input gives what can be made of it, characters that
// do not decode give U+FFFD, control characters other than tab are dropped,
// groups nested deeper than 256 are skipped. Time and memory grow linearly
// with the input. The result is Normalized.
Document ReadRtf(std::string_view bytes);

// Whether ReadRtf takes `bytes` as RTF rather than plain text.
bool LooksLikeRtf(std::string_view bytes);

}  // namespace runtime::richtext
