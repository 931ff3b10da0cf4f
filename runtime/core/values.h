// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/TypedValue.h"

// Runtime-side helpers for texts and byte sets as the program sees them.
namespace runtime {

// A new runtime allocation holding the bytes and a terminating zero; the receiver releases it.
char* NewText(std::string_view gbk);
// Absent for the empty text, as the services hand back empty results.
char* NewTextOrAbsent(std::string_view gbk);
platform::ByteSet* NewByteSet(std::span<const uint8_t> bytes);
platform::ByteSet* NewByteSetOrAbsent(std::span<const uint8_t> bytes);

// Views of values that may be absent: an absent text reads as the empty text.
std::string_view TextOf(const char* text);
std::string_view TextOf(const platform::TypedValue& value);
std::span<const uint8_t> BytesOf(const platform::ByteSet* set);

}  // namespace runtime
