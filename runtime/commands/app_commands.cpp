// SPDX-License-Identifier: MIT
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "platform/Commands.h"
#include "runtime/commands/commands.h"
#include "runtime/core/gbk.h"
#include "runtime/core/registry.h"
#include "runtime/core/values.h"

extern char** environ;

namespace runtime {
namespace {

using platform::TypedValue;

// Hands the address to the desktop's handler for its kind (a web address: the default
// browser). No shell is involved: the address is one argument of xdg-open, whatever it holds.
// The program does not wait, and never hears how it went.
TypedValue OpenAddress(int32_t count, const TypedValue* args) {
  std::string address = GbkToUtf8(TextOf(ArgumentAt(count, args, 0)));
  if (address.empty()) return TypedValue::Logical(false);
  char program[] = "xdg-open";
  char* argv[] = {program, address.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return TypedValue::Logical(false);
  // Reaped from the main loop once it ends, so no zombie stays behind.
  g_child_watch_add(child, [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }, nullptr);
  return TypedValue::Logical(true);
}

}  // namespace

void RegisterAppInterfaceCommands() { RegisterLibraryCommand(platform::command::OpenAddress, OpenAddress); }

}  // namespace runtime
