// SPDX-License-Identifier: MIT
#include <cmath>

#include "app/routines.h"
#include "app/values.h"

using namespace platform;

namespace {

// One browser window is ever subclassed: the first pane whose attempt succeeds.
int32_t HookInstalled = 0;
// Kept so that OnMainWindowDestroying can restore the procedure on the same window.
WindowHandle HookedWindow = 0;
// The procedure that was replaced; WebPaneWindowProc passes on to it the messages it does not
// handle itself.
intptr_t PreviousWindowProc = 0;

intptr_t ConstantText(Constant constant) { return reinterpret_cast<intptr_t>(GetConstant(constant).AsText()); }

// Walks from the pane's own window down through three nested child windows, found by class name,
// and replaces the window procedure of the innermost. After one success, further calls for either
// pane return at once.
void HookWebPane(UnitId pane) {
  if (HookInstalled != 0) return;
  auto h0 = static_cast<intptr_t>(
      CallCoreCommand(CoreCommand::GetWindowHandle, {app::UnitArgument(pane, TypeCode::HtmlViewer)}).value);
  intptr_t empty = ConstantText(Constant::EmptyText);
  intptr_t h1 = CallDllCommand(DllCommand::FindWindowExA, {h0, 0, ConstantText(Constant::ShellEmbeddingClass), empty});
  intptr_t h2 = CallDllCommand(DllCommand::FindWindowExA, {h1, 0, ConstantText(Constant::ShellDocObjectViewClass), empty});
  intptr_t h3 =
      CallDllCommand(DllCommand::FindWindowExA, {h2, 0, ConstantText(Constant::InternetExplorerServerClass), empty});
  HookedWindow = static_cast<WindowHandle>(h3);
  // SetWindowLongA returns the value it replaced, or 0 on failure, so this one result is both the
  // procedure to chain to and the sign of success.
  PreviousWindowProc = CallDllCommand(DllCommand::SetWindowLongA,
                                      {static_cast<intptr_t>(HookedWindow), GWL_WNDPROC,
                                       reinterpret_cast<intptr_t>(&WebPaneWindowProcEntry)});
  double previous =
      CallCoreCommand(CoreCommand::ToNumber, {TypedValue::Routine(reinterpret_cast<const void*>(PreviousWindowProc))})
          .AsDouble();
  // In effect a test for non-zero. On failure the flag stays 0, and a later call may try again.
  if (std::fabs(previous) > GetConstant(Constant::Tolerance).AsDouble()) HookInstalled = 1;
}

}  // namespace

void HookWebPane1() { HookWebPane(UnitId::超文本浏览框1); }
void HookWebPane2() { HookWebPane(UnitId::超文本浏览框2); }

// A further chance to install the hook if earlier attempts failed; the coordinates and key flags
// are not used.
void OnWebPane1RightButtonDown(int32_t, int32_t, int32_t) { HookWebPane1(); }

intptr_t WebPaneWindowProcEntry(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return WebPaneWindowProc(window, message, wParam, lParam);
}

intptr_t WebPaneWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Both halves of a right click are kept from the previous procedure, but the menu opens on
  // release only, so one click opens it once.
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) {
    if (message == WM_RBUTTONUP) {
      CallCoreCommand(CoreCommand::PopupMenu, {app::UnitArgument(UnitId::Window, TypeCode::Window),
                                               app::UnitArgument(UnitId::右键菜单, TypeCode::MenuItem), TypedValue{},
                                               TypedValue{}});
    }
    return 0;
  }
  return CallDllCommand(DllCommand::CallWindowProcA,
                        {PreviousWindowProc, static_cast<intptr_t>(window), static_cast<intptr_t>(message),
                         static_cast<intptr_t>(wParam), lParam});
}

void OnMainWindowDestroying() {
  // Without a successful hook there is no previous procedure to put back.
  if (HookInstalled == 0) return;
  CallDllCommand(DllCommand::SetWindowLongA, {static_cast<intptr_t>(HookedWindow), GWL_WNDPROC, PreviousWindowProc});
}
