// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <string>

#include "runtime/core/fatal.h"
#include "runtime/user32/windows.h"

namespace runtime::user32 {
namespace {

using platform::WindowHandle;
using Arguments = std::array<intptr_t, 5>;

// ASCII letters compared without case; the second byte of a GBK character as it is.
bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *b != '\0') {
    auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 0x81 && x <= 0xfe) {
      if (x != y || a[1] != b[1]) return false;
      if (a[1] == '\0') return true;
      a += 2;
      b += 2;
      continue;
    }
    if (g_ascii_tolower(static_cast<gchar>(x)) != g_ascii_tolower(static_cast<gchar>(y))) return false;
    ++a;
    ++b;
  }
  return *a == *b;
}

// A name argument: a text pointer, or an atom (below 0x10000), which names no class here.
bool Matches(intptr_t name, const std::string& value) {
  if (name == 0) return true;
  if (static_cast<uintptr_t>(name) < 0x10000) return false;
  return SameName(reinterpret_cast<const char*>(name), value.c_str());
}

intptr_t FindWindowExA(const Arguments& args) {
  const auto parent = static_cast<WindowHandle>(args[0]);
  const auto after = static_cast<WindowHandle>(args[1]);
  const std::vector<WindowHandle>* list = &TopLevelWindows();
  if (parent != 0) {
    Window* window = FindWindow(parent);
    if (window == nullptr) return 0;
    list = &window->children;
  }
  auto from = list->begin();
  if (after != 0) {
    from = std::find(list->begin(), list->end(), after);
    if (from == list->end()) return 0;
    ++from;
  }
  for (auto it = from; it != list->end(); ++it) {
    const Window& window = *FindWindow(*it);
    if (Matches(args[2], window.className) && Matches(args[3], WindowText(window))) {
      return static_cast<intptr_t>(*it);
    }
  }
  return 0;
}

intptr_t SetWindowLongA(const Arguments& args) {
  Window* window = FindWindow(static_cast<WindowHandle>(args[0]));
  auto procedure = reinterpret_cast<platform::WindowProc>(args[2]);
  // Only the procedure is kept; a window is never left without one.
  if (window == nullptr || static_cast<int32_t>(args[1]) != platform::GWL_WNDPROC || procedure == nullptr) return 0;
  platform::WindowProc previous = window->procedure;
  window->procedure = procedure;
  return reinterpret_cast<intptr_t>(previous);
}

intptr_t CallWindowProcA(const Arguments& args) {
  auto procedure = reinterpret_cast<platform::WindowProc>(args[0]);
  if (procedure == nullptr) return 0;
  return procedure(static_cast<WindowHandle>(args[1]), static_cast<uint32_t>(args[2]), static_cast<uintptr_t>(args[3]),
                   args[4]);
}

}  // namespace

intptr_t CallDllCommand(platform::DllCommand command, int32_t count, const intptr_t* args) {
  Arguments given{};
  std::copy_n(args, std::clamp<int32_t>(count, 0, static_cast<int32_t>(given.size())), given.begin());
  switch (command) {
    case platform::DllCommand::FindWindowExA: return FindWindowExA(given);
    case platform::DllCommand::SetWindowLongA: return SetWindowLongA(given);
    case platform::DllCommand::CallWindowProcA: return CallWindowProcA(given);
  }
  // A command outside the table has no name: its number stands for it.
  Fatal("无法找到指定DLL库文件中的输出命令“" + std::to_string(static_cast<int32_t>(command)) + "”");
}

}  // namespace runtime::user32
