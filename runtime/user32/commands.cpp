// SPDX-License-Identifier: MIT
#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "runtime/core/modal.h"
#include "runtime/core/registry.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/menu.h"
#include "runtime/user32/user32.h"

namespace runtime::user32 {
namespace {

using platform::TypedValue;
using platform::UnitId;

// An unknown unit, a unit without a visible form or a menu item has none.
TypedValue GetWindowHandle(int32_t count, const TypedValue* args) {
  TypedValue unit = ArgumentAt(count, args, 0);
  // A null result fails both casts below, so the handle stays 0.
  PropertyTarget* target = FindUnit(unit.UnitWindow(), unit.UnitOf());
  platform::WindowHandle handle = 0;
  if (auto* form = dynamic_cast<units::Form*>(target)) {
    handle = HandleOf(*form);
  } else if (auto* found = dynamic_cast<units::Unit*>(target)) {
    handle = HandleOf(*found);
  }
  return {static_cast<uint64_t>(handle), platform::TypeCode::Integer};
}

// Root-window coordinates of the pointer, or nothing when there is no display, seat or pointer
// device.
std::optional<GdkPoint> PointerOnScreen() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  GdkPoint at{};
  gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
  return at;
}

// owner window, menu item, [x], [y]: a given coordinate is in the owner's client area; an
// omitted one is 3 pixels past the pointer.
TypedValue PopupMenu(int32_t count, const TypedValue* args) {
  TypedValue owner_arg = ArgumentAt(count, args, 0);
  TypedValue item_arg = ArgumentAt(count, args, 1);
  auto* owner = dynamic_cast<units::Form*>(FindUnit(owner_arg.UnitWindow(), owner_arg.UnitOf()));
  if (owner == nullptr) return TypedValue::Logical(false);
  // The menu may belong to another window than the owner; coordinates still count from the owner's
  // client area.
  units::Form* holder = item_arg.UnitWindow() == owner->id()
                            ? owner
                            : dynamic_cast<units::Form*>(FindUnit(item_arg.UnitWindow(), UnitId::Window));
  if (holder == nullptr || holder->menu().Find(item_arg.UnitOf()) == nullptr) return TypedValue::Logical(false);

  PopupMenuRequest request;
  // Runs parallel to request.items, so the index the menu returns picks the id of the chosen item.
  std::vector<UnitId> shown;
  for (units::MenuItem* item : holder->menu().Below(item_arg.UnitOf())) {
    request.items.push_back(units::ToUtf8(item->caption()));
    shown.push_back(item->spec().id);
  }
  std::optional<int32_t> x = units::IntegerOf(ArgumentAt(count, args, 2));
  std::optional<int32_t> y = units::IntegerOf(ArgumentAt(count, args, 3));
  std::optional<GdkPoint> pointer = PointerOnScreen();
  // A missing pointer matters only when a coordinate is omitted; past this check, each use of
  // `pointer` below has a value.
  if ((!x || !y) && !pointer) return TypedValue::Logical(false);
  GdkPoint origin{};
  if (x || y) {
    // The client widget has no GdkWindow until it is realized, and then there is no origin to
    // count from.
    GdkWindow* client = gtk_widget_get_window(owner->client());
    if (client == nullptr) return TypedValue::Logical(false);
    gdk_window_get_origin(client, &origin.x, &origin.y);
  }
  // Each axis is settled alone: with the origin at 100, x = 20 gives 120, while an omitted x with
  // the pointer at 300 gives 303.
  request.screenX = x ? origin.x + *x : pointer->x + 3;
  request.screenY = y ? origin.y + *y : pointer->y + 3;

  // Copied before the menu runs, since `holder` and the item pointers may be gone once its loop
  // returns.
  const platform::WindowId window = holder->id();
  int chosen = Modal().PopupMenu(request);
  // A negative or out-of-range index means nothing was picked; the result is still true, because
  // false is kept for a menu that could not be shown.
  if (chosen < 0 || static_cast<size_t>(chosen) >= shown.size()) return TypedValue::Logical(true);
  // The menu ran a loop of its own: the item is looked up again.
  auto* item = dynamic_cast<units::MenuItem*>(FindUnit(window, shown[static_cast<size_t>(chosen)]));
  // The disabled state is read now, after the loop, so an item that was removed or disabled while
  // the menu was open does not run.
  if (item != nullptr && item->spec().thunk != nullptr && !item->disabled()) item->spec().thunk(0, nullptr);
  return TypedValue::Logical(true);
}

// Initializing this constant registers both commands during static initialization.
const bool registered = [] {
  RegisterCoreCommand(platform::CoreCommand::GetWindowHandle, GetWindowHandle);
  RegisterCoreCommand(platform::CoreCommand::PopupMenu, PopupMenu);
  return true;
}();

}  // namespace
}  // namespace runtime::user32
