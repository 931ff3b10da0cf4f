// SPDX-License-Identifier: MIT
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "runtime/units/gtk_values.h"
#include "runtime/user32/windows.h"

// The page's real input as the messages a browser window gets on Windows, through the page
// window's procedures before WebKit sees it.
namespace runtime::user32 {
namespace {

using platform::WindowHandle;

constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uintptr_t MK_LBUTTON = 0x01;
constexpr uintptr_t MK_RBUTTON = 0x02;
constexpr uintptr_t MK_SHIFT = 0x04;
constexpr uintptr_t MK_CONTROL = 0x08;
constexpr uintptr_t MK_MBUTTON = 0x10;
constexpr int kWheelDelta = 120;

WindowHandle PageOf(gpointer data) { return reinterpret_cast<WindowHandle>(data); }

// Two 16-bit halves, zero-extended, as a procedure unpacks them.
intptr_t Pack(int low, int high) {
  return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                               static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}

uintptr_t KeyState(guint state) {
  uintptr_t flags = 0;
  if (state & GDK_BUTTON1_MASK) flags |= MK_LBUTTON;
  if (state & GDK_BUTTON2_MASK) flags |= MK_MBUTTON;
  if (state & GDK_BUTTON3_MASK) flags |= MK_RBUTTON;
  if (state & GDK_SHIFT_MASK) flags |= MK_SHIFT;
  if (state & GDK_CONTROL_MASK) flags |= MK_CONTROL;
  return flags;
}

struct Button {
  uint32_t down, up, double_click;
  uintptr_t flag;
};

const Button* ButtonOf(guint button) {
  static constexpr Button kLeft{platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP, platform::WM_LBUTTONDBLCLK,
                                MK_LBUTTON};
  static constexpr Button kMiddle{WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON};
  static constexpr Button kRight{platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP, platform::WM_RBUTTONDBLCLK,
                                 MK_RBUTTON};
  switch (button) {
    case 1: return &kLeft;
    case 2: return &kMiddle;
    case 3: return &kRight;
    default: return nullptr;
  }
}

gboolean Pass(bool reached_default) { return reached_default ? FALSE : TRUE; }

// GDK sends a plain press before the double or triple one; Windows sends only the latter.
bool PrecedesMultiPress() {
  GdkEvent* next = gdk_event_peek();
  if (next == nullptr) return false;
  GdkEventType type = gdk_event_get_event_type(next);
  gdk_event_free(next);
  return type == GDK_2BUTTON_PRESS || type == GDK_3BUTTON_PRESS;
}

// WebKit hands keys and wheel turns the page left alone back to the toolkit as copies of
// their events: a copy is not a second message.
bool Forwarded(GdkEvent* event) {
  struct Seen {
    GdkWindow* window = nullptr;
    GdkEventType type = GDK_NOTHING;
    guint32 time = 0;
    guint code = 0;
    double x = 0, y = 0, delta = 0;
    bool operator==(const Seen&) const = default;
  };
  static std::array<Seen, 16> seen;
  static size_t next = 0;
  Seen now{event->any.window, event->type, gdk_event_get_time(event)};
  if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
    now.code = event->key.hardware_keycode;
  } else {
    gdk_event_get_coords(event, &now.x, &now.y);
    now.code = static_cast<guint>(event->scroll.direction);
    now.delta = event->scroll.delta_y;
  }
  for (const Seen& before : seen) {
    if (before == now) return true;
  }
  seen[next++ % seen.size()] = now;
  return false;
}

gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  const Button* button = ButtonOf(event->button);
  if (button == nullptr) return FALSE;
  uint32_t message;
  switch (event->type) {
    case GDK_2BUTTON_PRESS: message = button->double_click; break;
    case GDK_3BUTTON_PRESS: message = button->down; break;  // a third click is a plain one there
    case GDK_BUTTON_PRESS:
      if (PrecedesMultiPress()) return FALSE;
      message = button->down;
      break;
    default: return FALSE;
  }
  return Pass(Deliver(PageOf(data), message, KeyState(event->state) | button->flag,
                      Pack(static_cast<int>(event->x), static_cast<int>(event->y))));
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  const Button* button = ButtonOf(event->button);
  if (button == nullptr) return FALSE;
  return Pass(Deliver(PageOf(data), button->up, KeyState(event->state) & ~button->flag,
                      Pack(static_cast<int>(event->x), static_cast<int>(event->y))));
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  return Pass(Deliver(PageOf(data), platform::WM_MOUSEMOVE, KeyState(event->state),
                      Pack(static_cast<int>(event->x), static_cast<int>(event->y))));
}

// Wheel messages carry the turn in the high half of wParam and screen coordinates.
gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  if (Forwarded(reinterpret_cast<GdkEvent*>(event))) return FALSE;
  int delta = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP: delta = kWheelDelta; break;
    case GDK_SCROLL_DOWN: delta = -kWheelDelta; break;
    case GDK_SCROLL_SMOOTH: delta = static_cast<int>(std::lround(-event->delta_y * kWheelDelta)); break;
    default: break;
  }
  if (delta == 0) return FALSE;
  uintptr_t wParam = KeyState(event->state) | static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16;
  return Pass(Deliver(PageOf(data), platform::WM_MOUSEWHEEL, wParam,
                      Pack(static_cast<int>(event->x_root), static_cast<int>(event->y_root))));
}

// The key code of the key's own (unshifted) symbol when the shifted one has none.
uintptr_t VirtualKey(const GdkEventKey& event) {
  int32_t code = units::VirtualKeyOf(event.keyval);
  if (code == 0) {
    guint base = 0;
    if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(event.window)),
                                            event.hardware_keycode, static_cast<GdkModifierType>(0), event.group, &base,
                                            nullptr, nullptr, nullptr)) {
      code = units::VirtualKeyOf(base);
    }
  }
  return static_cast<uintptr_t>(code);
}

// The characters a key press types, as GBK bytes; Ctrl with a letter is its control code.
std::string Typed(const GdkEventKey& event) {
  gunichar character = event.keyval == GDK_KEY_KP_Enter ? '\r' : gdk_keyval_to_unicode(event.keyval);
  if (character == 0x7f) return {};  // Delete types nothing there
  if ((event.state & GDK_CONTROL_MASK) && g_unichar_isalpha(character) && character < 0x80) {
    character = g_unichar_toupper(character) - '@';
  }
  if (character == 0) return {};
  if (character < 0x80) return std::string(1, static_cast<char>(character));
  gchar utf8[6];
  return units::ToGbk(std::string(utf8, g_unichar_to_utf8(character, utf8)));
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (Forwarded(reinterpret_cast<GdkEvent*>(event))) return FALSE;
  static std::set<guint16> held;
  const bool press = event->type == GDK_KEY_PRESS;
  bool was_down = true;
  if (press) {
    was_down = !held.insert(event->hardware_keycode).second;
  } else {
    held.erase(event->hardware_keycode);
  }
  const bool system = (event->state & GDK_MOD1_MASK) || event->keyval == GDK_KEY_F10 ||
                      event->keyval == GDK_KEY_Alt_L || event->keyval == GDK_KEY_Alt_R;
  // Repeat count 1, the scan code, then whether the key was down before and whether it goes up.
  uint32_t flags = 1 | (static_cast<uint32_t>(event->hardware_keycode >= 8 ? event->hardware_keycode - 8 : 0) & 0xff)
                           << 16;
  if (was_down) flags |= 1u << 30;
  if (!press) flags |= 1u << 31;
  const auto lParam = static_cast<intptr_t>(flags);
  const WindowHandle page = PageOf(data);
  uint32_t message =
      press ? (system ? WM_SYSKEYDOWN : platform::WM_KEYDOWN) : (system ? WM_SYSKEYUP : platform::WM_KEYUP);
  bool reached = Deliver(page, message, VirtualKey(*event), lParam);
  if (press && !system) {
    for (char byte : Typed(*event)) {
      reached = Deliver(page, platform::WM_CHAR, static_cast<unsigned char>(byte), lParam) && reached;
    }
  }
  return Pass(reached);
}

// A menu asked for some other way than the right button: by keyboard its position is -1, -1.
gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult*, gpointer data) {
  double x = -1, y = -1;
  if (event == nullptr || !gdk_event_get_root_coords(event, &x, &y)) x = y = -1;
  const WindowHandle page = PageOf(data);
  return Pass(Deliver(page, platform::WM_CONTEXTMENU, page, Pack(static_cast<int>(x), static_cast<int>(y))));
}

}  // namespace

void HookPage(WebKitWebView* view, WindowHandle page) {
  // Ahead of WebKit's own handlers, which are the class's. A page window gone leaves these
  // finding no window, which lets everything through.
  gpointer data = reinterpret_cast<gpointer>(page);
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonPress), data);
  g_signal_connect(view, "button-release-event", G_CALLBACK(OnButtonRelease), data);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(OnMotion), data);
  g_signal_connect(view, "scroll-event", G_CALLBACK(OnScroll), data);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKey), data);
  g_signal_connect(view, "key-release-event", G_CALLBACK(OnKey), data);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), data);
}

}  // namespace runtime::user32
