// SPDX-License-Identifier: MIT
#include "runtime/core/events.h"

#include <map>
#include <tuple>

namespace runtime {
namespace {

using Key = std::tuple<platform::WindowId, platform::UnitId, int32_t>;

// Maps a window, unit and event to the routine that handles it. RegisterBindings fills the table
// and RaiseEvent looks the routine up and calls it on the caller's thread. The table has no lock.
std::map<Key, platform::RoutineThunk>& Table() {
  static std::map<Key, platform::RoutineThunk> table;
  return table;
}

}  // namespace

void RegisterBindings(platform::WindowId window, const std::vector<Binding>& bindings) {
  for (const auto& binding : bindings) {
    // A later binding for the same key replaces the earlier one; other entries stay until
    // ClearBindings.
    Table()[{window, binding.unit, binding.event}] = binding.thunk;
  }
}

void ClearBindings() { Table().clear(); }

bool IsBound(platform::WindowId window, platform::UnitId unit, platform::Event event) {
  return Table().contains({window, unit, static_cast<int32_t>(event)});
}

std::optional<platform::TypedValue> RaiseEvent(platform::WindowId window, platform::UnitId unit,
                                               platform::Event event,
                                               std::span<const platform::TypedValue> args) {
  auto found = Table().find({window, unit, static_cast<int32_t>(event)});
  if (found == Table().end() || found->second == nullptr) return std::nullopt;
  // The table is not touched after this call starts, so the routine may itself change bindings.
  return found->second(static_cast<int32_t>(args.size()), args.data());
}

}  // namespace runtime
