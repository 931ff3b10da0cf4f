// SPDX-License-Identifier: MIT
// The process entry: it notes where the program lives, hands the runtime the program's data
// and routines, runs the start routine and, once it has returned, the orderly exit.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/Program.h"
#include "runtime/session.h"

int main() {
  // The panes draw without the GPU, so WebKit need not set up its DMA-BUF renderer: that costs
  // about a tenth of a second before the window can show, and CPU while it idles.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  // Without a session bus the toolkit's settings store cannot be reached; keep its settings
  // in memory instead of warning at every dialog.
  if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) setenv("GSETTINGS_BACKEND", "memory", 0);

  char executable[PATH_MAX] = {};
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  std::string path = length > 0 ? std::string(executable, static_cast<size_t>(length)) : std::string{};

  runtime::StartOptions options;
  options.program = &CorvalenProgram();
  options.files = runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
  options.programDirectory = path.substr(0, path.find_last_of('/'));
  options.dataFolder = runtime::DataFolderFor(path);
  runtime::PrepareRuntime(std::move(options));

  int32_t result = CorvalenProgram().start();
  runtime::RunOrderlyExit();
  return result;
}
