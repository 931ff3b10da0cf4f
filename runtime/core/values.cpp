// SPDX-License-Identifier: MIT
#include "runtime/core/values.h"

#include <cstring>

#include "platform/Services.h"

namespace runtime {

// The length comes from the view, which need not be terminated; an empty view still yields one
// byte, the closing zero.
char* NewText(std::string_view gbk) {
  auto* text = static_cast<char*>(platform::RuntimeAlloc(gbk.size() + 1));
  std::memcpy(text, gbk.data(), gbk.size());
  text[gbk.size()] = '\0';
  return text;
}

char* NewTextOrAbsent(std::string_view gbk) { return gbk.empty() ? nullptr : NewText(gbk); }

platform::ByteSet* NewByteSet(std::span<const uint8_t> bytes) {
  // Header and bytes share one allocation, so they are released together.
  auto* set = static_cast<platform::ByteSet*>(platform::RuntimeAlloc(sizeof(platform::ByteSet) + bytes.size()));
  set->marker = 1;
  set->length = static_cast<int32_t>(bytes.size());
  // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(platform::ByteSetData(set), bytes.data(), bytes.size());
  return set;
}

platform::ByteSet* NewByteSetOrAbsent(std::span<const uint8_t> bytes) {
  return bytes.empty() ? nullptr : NewByteSet(bytes);
}

// A string_view must not be built from a null pointer, hence the test.
std::string_view TextOf(const char* text) { return text == nullptr ? std::string_view{} : std::string_view{text}; }

std::string_view TextOf(const platform::TypedValue& value) {
  // A value of another type reads as empty text, and AsText is not called on it.
  return value.type == platform::TypeCode::Text ? TextOf(value.AsText()) : std::string_view{};
}

std::span<const uint8_t> BytesOf(const platform::ByteSet* set) {
  // A negative length would become a huge size_t in the cast below.
  if (set == nullptr || set->length <= 0) return {};
  return {platform::ByteSetData(set), static_cast<size_t>(set->length)};
}

}  // namespace runtime
