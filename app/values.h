// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>

#include "platform/Services.h"

// Small helpers for the values the routines receive and pass on.
namespace app {

inline constexpr platform::WindowId kStartWindow = platform::WindowId::Start;

// An absent text goes out as the pool's empty text, an absent byte set as its empty byte set.
inline platform::TypedValue TextArgument(const char* text) {
  return text != nullptr ? platform::TypedValue::Text(text) : platform::GetConstant(platform::Constant::EmptyText);
}
inline platform::TypedValue TextArgument(const platform::TypedValue& value) { return TextArgument(value.AsText()); }
inline platform::TypedValue BytesArgument(const platform::TypedValue& value) {
  return value.AsBytes() != nullptr ? value : platform::GetConstant(platform::Constant::EmptyByteSet);
}

// Releases a text or byte set that the routine received; absent ones are skipped.
inline void Release(const platform::TypedValue& value) { platform::RuntimeFree(value.AsPointer()); }

// Byte-for-byte comparison, an absent text equal to the empty text.
inline bool SameText(const char* a, const char* b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}
inline bool SameText(const char* a, platform::Constant constant) {
  return SameText(a, platform::GetConstant(constant).AsText());
}

inline platform::TypedValue UnitArgument(platform::UnitId unit, platform::TypeCode type) {
  return platform::TypedValue::Unit(kStartWindow, unit, type);
}

}  // namespace app
