// SPDX-License-Identifier: MIT
#include "runtime/units/unit_factory.h"

#include <map>

namespace runtime::units {
namespace {

// Keeps the table from type code to factory that registration fills and lookup reads; being a
// function-local static, it exists before the first registration during static initialization.
std::map<platform::TypeCode, UnitFactory>& Factories() {
  static std::map<platform::TypeCode, UnitFactory> factories;
  return factories;
}

}  // namespace

void RegisterUnitType(platform::TypeCode type, UnitFactory factory) { Factories()[type] = factory; }

UnitFactory FactoryFor(platform::TypeCode type) {
  auto found = Factories().find(type);
  // An unregistered type gives null.
  return found == Factories().end() ? nullptr : found->second;
}

}  // namespace runtime::units
