// SPDX-License-Identifier: MIT
#include "runtime/commands/commands.h"

#include <cstring>

#include "runtime/core/registry.h"
#include "runtime/core/values.h"

namespace runtime {
namespace {

using platform::TypedValue;
using platform::TypeCode;

// Converts values between texts, byte sets and numbers, and measures texts. Each command takes its
// first argument and returns a fresh value, reporting no error: ToText answers an unsuitable type
// with an absent text, ToNumber with 0. ToBytes copies the bytes of the text as they stand,
// without adding a terminating zero. RegisterTextCommands enters all four in the core command
// table.
TypedValue ToBytes(int32_t count, const TypedValue* args) {
  std::string_view text = TextOf(ArgumentAt(count, args, 0));
  return TypedValue::Bytes(NewByteSetOrAbsent({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

TypedValue ToText(int32_t count, const TypedValue* args) {
  TypedValue value = ArgumentAt(count, args, 0);
  if (value.type != TypeCode::ByteSet) return TypedValue::Text(nullptr);
  auto bytes = BytesOf(value.AsBytes());
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  // The text ends at the first zero byte, so the bytes 41 42 00 43 give "AB"; without a zero the
  // whole set is used.
  size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
  return TypedValue::Text(NewTextOrAbsent({reinterpret_cast<const char*>(bytes.data()), length}));
}

TypedValue ToNumber(int32_t count, const TypedValue* args) {
  TypedValue value = ArgumentAt(count, args, 0);
  switch (value.type) {
    case TypeCode::Integer:
      return TypedValue::Double(value.AsInteger());
    case TypeCode::Double:
      return value;
    case TypeCode::Logical:
      return TypedValue::Double(value.AsLogical() ? 1 : 0);
    case TypeCode::RoutineAddress:
      // An address read as an unsigned number: zero only for no address at all.
      return TypedValue::Double(static_cast<double>(value.value));
    case TypeCode::Text: {
      // strtod needs a terminated string, which a view does not promise, hence the copy. Parsing
      // skips leading blanks and stops at the first character that does not fit, so "12abc" gives
      // 12 and "abc" gives 0.
      std::string text(TextOf(value.AsText()));
      char* end = nullptr;
      double number = std::strtod(text.c_str(), &end);
      return TypedValue::Double(end == text.c_str() ? 0 : number);
    }
    default:
      return TypedValue::Double(0);
  }
}

TypedValue TextLength(int32_t count, const TypedValue* args) {
  // Counts bytes, not characters: a two-byte GBK character adds 2.
  return TypedValue::Integer(static_cast<int32_t>(TextOf(ArgumentAt(count, args, 0)).size()));
}

}  // namespace

void RegisterTextCommands() {
  RegisterCoreCommand(platform::CoreCommand::ToBytes, ToBytes);
  RegisterCoreCommand(platform::CoreCommand::ToText, ToText);
  RegisterCoreCommand(platform::CoreCommand::ToNumber, ToNumber);
  RegisterCoreCommand(platform::CoreCommand::TextLength, TextLength);
}

}  // namespace runtime
