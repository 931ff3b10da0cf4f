// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// Window handles and procedure values are pointer-sized in this build.
using WindowHandle = uintptr_t;
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

inline constexpr int32_t GWL_WNDPROC = -4;

inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;

// The program's table of DLL commands, called through CallDllCommand.
enum class DllCommand : int32_t {
  FindWindowExA = 0,    // parent, child after, class name, window name -> window or 0
  SetWindowLongA = 1,   // window, index, new value -> previous value or 0
  CallWindowProcA = 2,  // previous procedure, window, message, wParam, lParam -> result
};

}  // namespace platform
