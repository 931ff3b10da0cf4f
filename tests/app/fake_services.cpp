// SPDX-License-Identifier: MIT
// The services that start and end the runtime, for routines run without one.
#include <gtest/gtest.h>

#include "platform/Services.h"

namespace platform {

void RuntimeHelperDispatch(RuntimeHelper, void (*)()) {}
void LoadStartWindow(WindowId) {}
void RunMessageLoop() {}
void RuntimeExit(int32_t code) {
  ADD_FAILURE() << "RuntimeExit(" << code << ") ended the routine";
  std::abort();
}
intptr_t CallDllCommand(DllCommand, int32_t, const intptr_t*) { return 0; }

}  // namespace platform
