// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "platform/TypedValue.h"
#include "runtime/units/unit.h"

namespace runtime::units {

using UnitFactory = std::unique_ptr<Unit> (*)(Form& form, const UnitTemplate& spec);

// Each unit type registers its factory from its own file (see REGISTER_UNIT_TYPE).
void RegisterUnitType(platform::TypeCode type, UnitFactory factory);
UnitFactory FactoryFor(platform::TypeCode type);

}  // namespace runtime::units

// Registers `Class` (constructible from Form&, const UnitTemplate&) for `code`. The unit
// library is linked whole, so these registrations always run.
#define REGISTER_UNIT_TYPE(code, Class)                                                          \
  namespace {                                                                                    \
  const bool registered_##Class = [] {                                                           \
    ::runtime::units::RegisterUnitType(code, [](::runtime::units::Form& form,                    \
                                                const ::runtime::UnitTemplate& spec)             \
                                                 -> std::unique_ptr<::runtime::units::Unit> {    \
      return std::make_unique<Class>(form, spec);                                                \
    });                                                                                          \
    return true;                                                                                 \
  }();                                                                                           \
  }
