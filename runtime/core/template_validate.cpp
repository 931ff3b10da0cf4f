// SPDX-License-Identifier: MIT
#include "runtime/core/template_validate.h"

#include <cstdio>
#include <set>

#include "runtime/core/template_schema.h"

namespace runtime {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

std::string Id(platform::UnitId id) { return Hex(static_cast<uint32_t>(id)); }

// Names must match exactly and the first match wins; nullptr is how callers learn that no routine
// has that name.
platform::RoutineThunk FindRoutine(std::span<const platform::RoutineEntry> routines, const std::string& name) {
  for (const auto& entry : routines) {
    if (entry.name == name) return entry.thunk;
  }
  return nullptr;
}

Status ValidateParents(const WindowTemplate& window) {
  for (const auto& unit : window.units) {
    // A unit directly in the window, or with no parent at all, has no chain to check.
    if (unit.parent == platform::UnitId::None || unit.parent == window.self.id) continue;
    if (unit.parent == unit.id) return Error{"unit " + Id(unit.id) + " is its own parent"};
    const UnitTemplate* parent = window.Find(unit.parent);
    if (parent == nullptr) return Error{"unit " + Id(unit.id) + " has an unknown parent " + Id(unit.parent)};
    // The schema is used without a null check, so by now every parent's type must be one the
    // schema knows.
    if (!SchemaByCode(parent->type)->container) {
      return Error{"unit " + Id(unit.id) + " lies in " + Id(unit.parent) + ", which holds no units"};
    }
    // Walk up: a chain longer than the unit count is a cycle.
    const UnitTemplate* step = parent;
    // The walk ends at a unit without a parent or at an id Find does not return; an unknown id
    // higher up is reported when the outer loop reaches the unit that carries it. With two units
    // lying in each other, depth reaches 3, which exceeds 2, and the cycle is reported.
    for (size_t depth = 0; step != nullptr && step->parent != platform::UnitId::None; ++depth) {
      if (depth > window.units.size()) return Error{"unit " + Id(unit.id) + " has a parent cycle"};
      step = window.Find(step->parent);
    }
  }
  return Ok{};
}

Status ValidateWindow(WindowTemplate& window, std::span<const platform::RoutineEntry> routines) {
  // The window, its units and its menu items share one set of ids. Seeding it with the window's
  // own id also lets a binding name the window itself.
  std::set<platform::UnitId> ids{window.self.id};
  for (const auto& unit : window.units) {
    if (!ids.insert(unit.id).second) return Error{"duplicate unit id " + Id(unit.id)};
  }
  for (const auto& item : window.menu) {
    if (!ids.insert(item.id).second) return Error{"duplicate menu item id " + Id(item.id)};
  }
  TRY(ValidateParents(window));

  // Level 0 is a top item and level 1 lies below one, so the first item must be a top item for the
  // rest to have something to belong to.
  if (!window.menu.empty() && window.menu.front().level != 0) return Error{"the menu starts below a top item"};
  for (auto& item : window.menu) {
    if (item.level < 0 || item.level > 1) return Error{"menu item " + Id(item.id) + " has level " +
                                                       std::to_string(item.level)};
    // A menu item may go without a routine and its thunk is then left alone; a binding below gets
    // no such exemption.
    if (!item.routine.empty()) {
      item.thunk = FindRoutine(routines, item.routine);
      if (item.thunk == nullptr) return Error{"menu item " + Id(item.id) + " is bound to an unknown routine " + item.routine};
    }
  }

  // The key is the pair, so two units may bind the same event number but one unit may not bind it
  // twice.
  std::set<std::pair<platform::UnitId, int32_t>> bound;
  for (auto& binding : window.bindings) {
    if (!ids.contains(binding.unit)) return Error{"binding to an unknown unit " + Id(binding.unit)};
    if (!bound.insert({binding.unit, binding.event}).second) {
      return Error{"event " + std::to_string(binding.event) + " of " + Id(binding.unit) + " is bound twice"};
    }
    binding.thunk = FindRoutine(routines, binding.routine);
    if (binding.thunk == nullptr) return Error{"binding to an unknown routine " + binding.routine};
  }
  return Ok{};
}

}  // namespace

// Window ids must be unique in the program, unit ids only within their window. The first error
// ends the check, and thunks resolved before it stay written in the template.
Status Validate(ProgramTemplate& program, std::span<const platform::RoutineEntry> routines) {
  std::set<platform::WindowId> windows;
  for (auto& window : program.windows) {
    if (!windows.insert(window.id).second) {
      return Error{"duplicate window id " + Hex(static_cast<uint32_t>(window.id))};
    }
    TRY(ValidateWindow(window, routines));
  }
  return Ok{};
}

}  // namespace runtime
