// SPDX-License-Identifier: MIT
#include "runtime/user32/windows.h"

#include <algorithm>
#include <map>

#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/web_pane.h"

namespace runtime::user32 {
namespace {

using platform::WindowHandle;

// Above 32 bits where pointers are 64: a handle cut down to an int names nothing.
constexpr WindowHandle kFirstHandle = sizeof(WindowHandle) > 4 ? static_cast<WindowHandle>(0x100010000ull) : 0x10000;
constexpr WindowHandle kHandleStep = 4;

// A message on its way through a window's procedures.
struct Delivery {
  WindowHandle window;
  uint32_t message;
  bool reached_default = false;
};

struct Registry {
  std::map<WindowHandle, Window> windows;
  std::vector<WindowHandle> top;
  std::map<const void*, WindowHandle> owners;
  std::vector<Delivery> deliveries;  // innermost last: a procedure may run a nested loop
  WindowHandle next = kFirstHandle;
};

Registry& Windows() {
  static Registry registry;
  return registry;
}

gpointer AsData(WindowHandle handle) { return reinterpret_cast<gpointer>(handle); }

WindowHandle Make(std::string class_name, const void* owner) {
  Registry& registry = Windows();
  WindowHandle handle = registry.next;
  registry.next += kHandleStep;
  Window& window = registry.windows[handle];
  window.className = std::move(class_name);
  window.owner = owner;
  if (owner != nullptr) registry.owners[owner] = handle;
  return handle;
}

void Link(WindowHandle child, WindowHandle parent) {
  Registry& registry = Windows();
  registry.windows[child].parent = parent;
  registry.windows[parent].children.push_back(child);
}

void Remove(WindowHandle handle) {
  Registry& registry = Windows();
  auto found = registry.windows.find(handle);
  if (found == registry.windows.end()) return;
  for (WindowHandle child : std::vector<WindowHandle>(found->second.children)) Remove(child);
  const Window& window = found->second;
  if (window.owner != nullptr) registry.owners.erase(window.owner);
  if (Window* parent = FindWindow(window.parent)) {
    std::erase(parent->children, handle);
  } else {
    std::erase(registry.top, handle);
  }
  registry.windows.erase(found);
}

// The form's windows go with its toolkit window, after its units.
void OnToplevelDestroyed(GtkWidget*, gpointer data) { Remove(reinterpret_cast<WindowHandle>(data)); }

}  // namespace

Window* FindWindow(WindowHandle handle) {
  auto found = Windows().windows.find(handle);
  return found == Windows().windows.end() ? nullptr : &found->second;
}

const std::vector<WindowHandle>& TopLevelWindows() { return Windows().top; }

std::string WindowText(const Window& window) {
  if (window.toplevel == nullptr) return {};
  const char* title = gtk_window_get_title(window.toplevel);
  return units::ToGbk(title != nullptr ? title : "");
}

void AddForm(units::Form& form) {
  Registry& registry = Windows();
  if (registry.owners.contains(&form)) return;
  WindowHandle self = Make("CorvalenWindow", &form);
  registry.windows[self].toplevel = form.window();
  registry.top.push_back(self);
  g_signal_connect(form.window(), "destroy", G_CALLBACK(OnToplevelDestroyed), AsData(self));

  // All handles first: a unit's container may come after it in the template.
  for (const auto& unit : form.units()) {
    if (unit->HasVisibleForm()) Make("CorvalenUnit", unit.get());
  }
  for (const auto& unit : form.units()) {
    auto made = registry.owners.find(unit.get());
    if (made == registry.owners.end()) continue;
    units::Unit* container = form.Find(unit->spec().parent);
    auto container_window = container != nullptr ? registry.owners.find(container) : registry.owners.end();
    Link(made->second, container_window != registry.owners.end() ? container_window->second : self);
  }
  // The browser's own windows, the innermost standing for the page.
  for (const auto& unit : form.units()) {
    auto* pane = dynamic_cast<units::WebPaneUnit*>(unit.get());
    if (pane == nullptr) continue;
    WindowHandle above = registry.owners.at(pane);
    for (const char* class_name : {"Shell Embedding", "Shell DocObject View", "Internet Explorer_Server"}) {
      WindowHandle below = Make(class_name, nullptr);
      Link(below, above);
      above = below;
    }
    HookPage(pane->view(), above);
  }
}

WindowHandle HandleOf(units::Form& form) {
  AddForm(form);
  return Windows().owners.at(&form);
}

WindowHandle HandleOf(units::Unit& unit) {
  AddForm(unit.form());
  auto found = Windows().owners.find(&unit);
  return found == Windows().owners.end() ? 0 : found->second;
}

platform::WindowProc ProcedureOf(WindowHandle window) {
  Window* found = FindWindow(window);
  return found != nullptr ? found->procedure : nullptr;
}

intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
  auto& deliveries = Windows().deliveries;
  for (auto it = deliveries.rbegin(); it != deliveries.rend(); ++it) {
    if (it->window == window && it->message == message) {
      it->reached_default = true;
      break;
    }
  }
  return 0;
}

bool Deliver(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Window* target = FindWindow(window);
  if (target == nullptr) return true;
  platform::WindowProc procedure = target->procedure;
  auto& deliveries = Windows().deliveries;
  deliveries.push_back({window, message});
  procedure(window, message, wParam, lParam);
  bool reached = deliveries.back().reached_default;
  deliveries.pop_back();
  return reached;
}

}  // namespace runtime::user32
