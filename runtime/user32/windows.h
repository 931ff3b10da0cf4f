// SPDX-License-Identifier: MIT
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "runtime/user32/user32.h"

// The registry behind the handles, shared by this room's files.
namespace runtime::user32 {

struct Window {
  platform::WindowHandle parent = 0;             // 0 for a form's window
  std::vector<platform::WindowHandle> children;  // template order, the top one first
  std::string className;
  GtkWindow* toplevel = nullptr;  // a form's: its title is the window text
  platform::WindowProc procedure = DefaultWindowProc;
  const void* owner = nullptr;  // the form or unit it stands for
};

Window* FindWindow(platform::WindowHandle handle);
const std::vector<platform::WindowHandle>& TopLevelWindows();
// GBK.
std::string WindowText(const Window& window);

// Sends a message through the window's current procedure. True when it reached the default
// procedure, so the toolkit goes on with the input; false when a procedure swallowed it.
bool Deliver(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Sends the page's real input to `page` before WebKit sees it.
void HookPage(WebKitWebView* view, platform::WindowHandle page);

}  // namespace runtime::user32
