// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/Events.h"
#include "platform/Ids.h"
#include "platform/TypedValue.h"
#include "runtime/core/template_model.h"

namespace runtime {

void RegisterBindings(platform::WindowId window, const std::vector<Binding>& bindings);
void ClearBindings();
bool IsBound(platform::WindowId window, platform::UnitId unit, platform::Event event);

// Runs the routine bound to the event. Nothing when no routine is bound; otherwise what the
// routine returned (omitted for a routine without a result).
std::optional<platform::TypedValue> RaiseEvent(platform::WindowId window, platform::UnitId unit,
                                               platform::Event event,
                                               std::span<const platform::TypedValue> args = {});

// True when a mouse or key routine's result consumes the message: it returned the value 0.
inline bool Consumes(const std::optional<platform::TypedValue>& result) {
  return result && !result->IsOmitted() && result->value == 0;
}

}  // namespace runtime
