// Writes a Document as RTF in the shape a Windows rich edit control gives
// (ANSI code page 936), which is what a note file holds.
#pragma once

#include <string>
#include <string_view>

#include "runtime/richtext/document.h"

namespace runtime::richtext {

// 7-bit text without any zero byte: characters GBK holds go out as \'hh
// bytes (Windows-1252 ones under a Latin face), all others as \uN?.
// ReadRtf(WriteRtf(d)) == Normalized(d).
std::string WriteRtf(const Document& document);

// What the writer names in \*\generator: "Corvalen" and the major and minor
// version of the program.
std::string_view Generator();

// The \fcharset the writer gives a face: 0 for well-known Latin faces,
// 134 (GBK) for all others.
int CharsetOfFace(const std::string& face);

}  // namespace runtime::richtext
