// SPDX-License-Identifier: MIT
#include "runtime/core/registry.h"

#include <map>
#include <utility>

#include "platform/Services.h"

namespace runtime {
namespace {

// Routes property and command calls from the platform services to whatever registered to answer
// them. Units are filed by window and unit id, core commands by number, library commands by
// library and number. Each table is a static local behind an accessor, so it is built on first use
// and registrations made during static initialisation find it ready. The platform functions at the
// end look up, forward, and fall back to an omitted value or false. Targets are borrowed pointers,
// so a unit must unregister before it is destroyed.
std::map<std::pair<platform::WindowId, platform::UnitId>, PropertyTarget*>& Units() {
  static std::map<std::pair<platform::WindowId, platform::UnitId>, PropertyTarget*> units;
  return units;
}

std::map<int32_t, CommandHandler>& CoreCommands() {
  static std::map<int32_t, CommandHandler> commands;
  return commands;
}

std::map<std::pair<int32_t, int32_t>, CommandHandler>& LibraryCommands() {
  static std::map<std::pair<int32_t, int32_t>, CommandHandler> commands;
  return commands;
}

}  // namespace

void RegisterUnit(platform::WindowId window, platform::UnitId unit, PropertyTarget* target) {
  // A second registration for the same pair replaces the first, and the table never deletes the
  // target.
  Units()[{window, unit}] = target;
}

void UnregisterUnit(platform::WindowId window, platform::UnitId unit) { Units().erase({window, unit}); }

PropertyTarget* FindUnit(platform::WindowId window, platform::UnitId unit) {
  auto found = Units().find({window, unit});
  return found == Units().end() ? nullptr : found->second;
}

void RegisterCoreCommand(platform::CoreCommand command, CommandHandler handler) {
  CoreCommands()[static_cast<int32_t>(command)] = handler;
}

void RegisterLibraryCommand(platform::LibraryCommand command, CommandHandler handler) {
  LibraryCommands()[{static_cast<int32_t>(command.library), command.number}] = handler;
}

}  // namespace runtime

namespace platform {

TypedValue ReadUnitProperty(WindowId window, UnitId unit, Property property) {
  runtime::PropertyTarget* target = runtime::FindUnit(window, unit);
  // An unknown unit answers the same way as a unit without the property, so callers cannot tell
  // the two apart.
  return target ? target->ReadProperty(property) : TypedValue{};
}

bool WriteUnitProperty(WindowId window, UnitId unit, Property property, TypedValue value) {
  runtime::PropertyTarget* target = runtime::FindUnit(window, unit);
  return target ? target->WriteProperty(property, value) : false;
}

// A command that this runtime does not offer answers with an omitted value, as a command whose
// result is ignored would.
TypedValue CallCoreCommand(CoreCommand command, int32_t count, const TypedValue* args) {
  auto found = runtime::CoreCommands().find(static_cast<int32_t>(command));
  return found == runtime::CoreCommands().end() ? TypedValue{} : found->second(count, args);
}

TypedValue CallLibraryCommand(LibraryCommand command, int32_t count, const TypedValue* args) {
  auto found = runtime::LibraryCommands().find({static_cast<int32_t>(command.library), command.number});
  return found == runtime::LibraryCommands().end() ? TypedValue{} : found->second(count, args);
}

}  // namespace platform
