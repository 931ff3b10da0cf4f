// SPDX-License-Identifier: MIT
#include "runtime/commands/commands.h"

#include "platform/Commands.h"
#include "runtime/commands/http_client.h"
#include "runtime/core/registry.h"
#include "runtime/core/values.h"

namespace runtime {
namespace {

using platform::TypedValue;

// The body whatever the status; absent when nothing was read. No error is ever reported.
TypedValue HttpGet(int32_t count, const TypedValue* args) {
  std::vector<uint8_t> body = http::Get(TextOf(ArgumentAt(count, args, 0)));
  return TypedValue::Bytes(NewByteSetOrAbsent(body));
}

}  // namespace

void RegisterInternetCommands() { RegisterLibraryCommand(platform::command::HttpGet, HttpGet); }

}  // namespace runtime
