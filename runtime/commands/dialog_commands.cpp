// SPDX-License-Identifier: MIT
#include "runtime/commands/commands.h"

#include "platform/Commands.h"
#include "runtime/core/gbk.h"
#include "runtime/core/modal.h"
#include "runtime/core/registry.h"
#include "runtime/core/values.h"

namespace runtime {
namespace {

using platform::TypedValue;

// text, button flags, [caption]: shown without an owner and task-modal.
TypedValue ShowMessageBox(int32_t count, const TypedValue* args) {
  MessageBoxRequest request;
  request.text = GbkToUtf8(TextOf(ArgumentAt(count, args, 0)));
  TypedValue flags = ArgumentAt(count, args, 1);
  // Only the low four bits are kept, so 0x34 becomes 4 and the higher flag bits never reach the
  // host. An argument that is not an integer, an omitted one included, gives 0.
  request.buttons = flags.type == platform::TypeCode::Integer ? (flags.AsInteger() & 0xf) : 0;
  TypedValue caption = ArgumentAt(count, args, 2);
  // The default stands in only for an omitted caption. It is already UTF-8, so it skips the GBK
  // conversion that a passed caption needs.
  request.caption = caption.IsOmitted() ? std::string("信息：") : GbkToUtf8(TextOf(caption));
  return TypedValue::Integer(Modal().ShowMessageBox(request));
}

}  // namespace

void RegisterDialogCommands() { RegisterCoreCommand(platform::CoreCommand::ShowMessageBox, ShowMessageBox); }

}  // namespace runtime
