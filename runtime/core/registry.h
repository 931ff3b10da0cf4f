// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/Commands.h"
#include "platform/Ids.h"
#include "platform/Properties.h"
#include "platform/TypedValue.h"

// Where the property and command services find what answers them: unit objects register
// themselves by (window, unit), command handlers by number.
namespace runtime {

class PropertyTarget {
 public:
  virtual ~PropertyTarget() = default;
  // Omitted for a property the unit does not have.
  virtual platform::TypedValue ReadProperty(platform::Property property) = 0;
  // False for a property the unit does not have or a value of the wrong type.
  virtual bool WriteProperty(platform::Property property, const platform::TypedValue& value) = 0;
  virtual platform::TypeCode Type() const = 0;
};

void RegisterUnit(platform::WindowId window, platform::UnitId unit, PropertyTarget* target);
void UnregisterUnit(platform::WindowId window, platform::UnitId unit);
PropertyTarget* FindUnit(platform::WindowId window, platform::UnitId unit);

using CommandHandler = platform::TypedValue (*)(int32_t count, const platform::TypedValue* args);

void RegisterCoreCommand(platform::CoreCommand command, CommandHandler handler);
void RegisterLibraryCommand(platform::LibraryCommand command, CommandHandler handler);

// The argument at `index`, or an omitted value past the end.
inline platform::TypedValue ArgumentAt(int32_t count, const platform::TypedValue* args, int32_t index) {
  return index < count ? args[index] : platform::TypedValue{};
}

}  // namespace runtime
