// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/Ids.h"
#include "platform/Program.h"
#include "runtime/core/modal.h"
#include "runtime/core/program_files.h"

// The runtime's life in a process: what it was started with and the services that start,
// run and end it.
namespace runtime {

struct StartOptions {
  const platform::ProgramEntry* program = nullptr;
  ProgramFiles files;
  std::string programDirectory;  // made the current directory when the runtime starts
  std::string dataFolder;        // absolute path; "{data}/" addresses resolve against it
  ModalHost* modalHost = nullptr;  // nullptr: the desktop's (GTK)
};

// Called by the process entry before the program's start routine; StartRuntime then reads
// the template given here.
void PrepareRuntime(StartOptions options);

// The program's exit routine (once) and the libraries' clean-up; for the orderly exit.
void RunOrderlyExit();

// The data folder beside an executable: <prefix>/share/corvalen for <prefix>/bin/program.
std::string DataFolderFor(const std::string& executable);
std::string FileUrl(const std::string& absolutePath);

namespace units {
class Form;
}
// The loaded window with this id that is not destroyed yet, for tests and benchmarks.
units::Form* FindLoadedForm(platform::WindowId id);

// Undoes StartRuntime and LoadStartWindow so a test process can start again.
void ResetRuntimeForTests();

}  // namespace runtime
