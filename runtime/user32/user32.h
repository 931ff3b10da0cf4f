// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/User32.h"

namespace runtime::units {
class Form;
class Unit;
}  // namespace runtime::units

// Windows as the program, written for Windows, sees them: a handle per form, per unit with a
// visible form and per browser window below a web pane, each with a class, a title, a parent,
// children and a procedure that the page's input goes through.
namespace runtime::user32 {

// FindWindowExA, SetWindowLongA and CallWindowProcA. An unknown command is a fatal error.
intptr_t CallDllCommand(platform::DllCommand command, int32_t count, const intptr_t* args);

// Makes the windows of a built form; a form first met through a handle request gets them then.
void AddForm(units::Form& form);

// 0 for a unit without a visible form.
platform::WindowHandle HandleOf(units::Form& form);
platform::WindowHandle HandleOf(units::Unit& unit);

// nullptr for a handle that names no live window.
platform::WindowProc ProcedureOf(platform::WindowHandle window);

// The runtime's own procedure of every window: input that reaches it goes on to the toolkit.
intptr_t DefaultWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace runtime::user32
