// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "platform/Program.h"
#include "runtime/core/result.h"
#include "runtime/core/template_model.h"

namespace runtime {

// Checks what ties the template together (ids, parents, bindings) and resolves every binding
// to its routine.
Status Validate(ProgramTemplate& program, std::span<const platform::RoutineEntry> routines);

}  // namespace runtime
