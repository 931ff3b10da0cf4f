// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/Commands.h"
#include "platform/Constants.h"
#include "platform/Events.h"
#include "platform/Ids.h"
#include "platform/Properties.h"
#include "platform/TypedValue.h"
#include "platform/User32.h"

// The form runtime's services: all that the program may call.
namespace platform {

// Reads take effect at once; a text or byte set read is a new allocation for the caller.
TypedValue ReadUnitProperty(WindowId window, UnitId unit, Property property);
// Writes take effect at once; a written text is copied. False for an unknown property or a
// value of the wrong type.
bool WriteUnitProperty(WindowId window, UnitId unit, Property property, TypedValue value);

TypedValue CallCoreCommand(CoreCommand command, int32_t count, const TypedValue* args);
TypedValue CallLibraryCommand(LibraryCommand command, int32_t count, const TypedValue* args);

inline TypedValue CallCoreCommand(CoreCommand command, std::initializer_list<TypedValue> args) {
  return CallCoreCommand(command, static_cast<int32_t>(args.size()), args.begin());
}
inline TypedValue CallLibraryCommand(LibraryCommand command, std::initializer_list<TypedValue> args) {
  return CallLibraryCommand(command, static_cast<int32_t>(args.size()), args.begin());
}

void LoadStartWindow(WindowId window);
void RunMessageLoop();
[[noreturn]] void RuntimeExit(int32_t exitCode);

// Blocks are not cleared. A failed allocation is a fatal runtime error.
void* RuntimeAlloc(size_t size);
// Does nothing for an absent block.
void RuntimeFree(void* block);

[[noreturn]] void ReportRuntimeError(int32_t errorNumber);

intptr_t CallDllCommand(DllCommand command, int32_t count, const intptr_t* args);
inline intptr_t CallDllCommand(DllCommand command, std::initializer_list<intptr_t> args) {
  return CallDllCommand(command, static_cast<int32_t>(args.size()), args.begin());
}

// StartRuntime takes no routine; RegisterExitRoutine takes the exit routine.
void RuntimeHelperDispatch(RuntimeHelper code, void (*routine)() = nullptr);

// A constant of the pool. Texts and byte sets belong to the pool and are never released.
TypedValue GetConstant(Constant constant);

}  // namespace platform
