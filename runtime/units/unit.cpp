// SPDX-License-Identifier: MIT
#include "runtime/units/unit.h"

#include <algorithm>

#include "platform/Events.h"
#include "runtime/core/events.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit_box.h"

namespace runtime::units {
namespace {

using platform::TypedValue;
namespace property = platform::property;
namespace event = platform::event;

int32_t Clamp(int32_t value, int32_t low) { return std::clamp(value, low, kMaxExtent); }

// Raises a button or move event with client coordinates of the window the event came to.
bool RaisePointer(Unit& unit, platform::Event which, double x, double y, guint state) {
  TypedValue args[] = {TypedValue::Integer(static_cast<int32_t>(x)), TypedValue::Integer(static_cast<int32_t>(y)),
                       TypedValue::Integer(KeyFlagsOf(state))};
  return Consumes(unit.form().Raise(unit.id(), which, args));
}

gboolean HandlePress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  platform::Event which = event->button == 3 ? event::RightButtonDown : event::LeftButtonDown;
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1) which = event::LeftDoubleClick;
  if (event->type == GDK_3BUTTON_PRESS) return FALSE;
  if ((event->button == 1 || event->button == 3) && RaisePointer(unit, which, event->x, event->y, event->state)) {
    return TRUE;
  }
  unit.OnButtonPress(*event);
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS && unit.DragsWindow()) {
    unit.form().BeginMoveDrag(*event);
  }
  return TRUE;
}

gboolean HandleRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  if (event->button == 1 || event->button == 3) {
    platform::Event which = event->button == 3 ? event::RightButtonUp : event::LeftButtonUp;
    if (RaisePointer(unit, which, event->x, event->y, event->state)) return TRUE;
  }
  unit.OnButtonRelease(*event);
  return TRUE;
}

gboolean HandleMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  if (RaisePointer(unit, event::MouseMove, event->x, event->y, event->state)) return TRUE;
  unit.OnMotion(*event);
  return FALSE;
}

gboolean HandleScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  int32_t steps = 0;
  if (event->direction == GDK_SCROLL_UP) steps = 1;
  if (event->direction == GDK_SCROLL_DOWN) steps = -1;
  if (event->direction == GDK_SCROLL_SMOOTH) steps = event->delta_y < 0 ? 1 : (event->delta_y > 0 ? -1 : 0);
  if (steps == 0) return FALSE;
  TypedValue args[] = {TypedValue::Integer(steps), TypedValue::Integer(KeyFlagsOf(event->state))};
  return Consumes(unit.form().Raise(unit.id(), event::Wheel, args)) ? TRUE : FALSE;
}

gboolean HandleCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  // Crossings into or out of the unit's own content are not the pointer leaving the unit.
  if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
  if (event->type == GDK_ENTER_NOTIFY) {
    unit.OnEnter();
  } else {
    unit.OnLeave();
  }
  return FALSE;
}

// Content widgets get the pointer first; their presses raise the unit's events too.
gboolean OnContentPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_2BUTTON_PRESS) return FALSE;
  if (event->button != 1 && event->button != 3) return FALSE;
  platform::Event which = event->button == 3 ? event::RightButtonDown
                          : event->type == GDK_2BUTTON_PRESS ? event::LeftDoubleClick
                                                              : event::LeftButtonDown;
  return RaisePointer(unit, which, event->x, event->y, event->state) ? TRUE : FALSE;
}

gboolean OnContentRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  if (event->button != 1 && event->button != 3) return FALSE;
  platform::Event which = event->button == 3 ? event::RightButtonUp : event::LeftButtonUp;
  return RaisePointer(unit, which, event->x, event->y, event->state) ? TRUE : FALSE;
}

gboolean OnContentMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  return RaisePointer(unit, event::MouseMove, event->x, event->y, event->state) ? TRUE : FALSE;
}

void ApplyPointer(GtkWidget* box, int32_t pointer) {
  GdkWindow* window = gtk_widget_get_window(box);
  if (window == nullptr) return;
  GdkCursor* cursor = nullptr;
  if (pointer == static_cast<int32_t>(platform::MousePointer::Hand)) {
    cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), "pointer");
  }
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

void OnRealized(GtkWidget* box, gpointer data) {
  auto& unit = *static_cast<Unit*>(data);
  ApplyPointer(box, unit.ReadProperty(property::MousePointer).AsInteger());
}

}  // namespace

Unit::Unit(Form& form, const UnitTemplate& spec)
    : form_(form),
      spec_(spec),
      left_(std::clamp(spec.left, -kMaxExtent, kMaxExtent)),
      top_(std::clamp(spec.top, -kMaxExtent, kMaxExtent)),
      width_(Clamp(spec.width, 0)),
      height_(Clamp(spec.height, 0)),
      visible_(spec.visible),
      disabled_(spec.disabled),
      pointer_(spec.pointer),
      tag_(spec.tag) {
  box_ = UnitBoxNew();
  g_object_ref_sink(box_);
  UnitBoxSetSize(box_, width_, height_);
  gtk_widget_set_sensitive(box_, !disabled_);
  UnitBoxSetDraw(box_, [this](cairo_t* cr, int width, int height) { Draw(cr, width, height); });
  g_signal_connect(box_, "button-press-event", G_CALLBACK(HandlePress), this);
  g_signal_connect(box_, "button-release-event", G_CALLBACK(HandleRelease), this);
  g_signal_connect(box_, "motion-notify-event", G_CALLBACK(HandleMotion), this);
  g_signal_connect(box_, "scroll-event", G_CALLBACK(HandleScroll), this);
  g_signal_connect(box_, "enter-notify-event", G_CALLBACK(HandleCrossing), this);
  g_signal_connect(box_, "leave-notify-event", G_CALLBACK(HandleCrossing), this);
  g_signal_connect_after(box_, "realize", G_CALLBACK(OnRealized), this);
}

Unit::~Unit() {
  g_signal_handlers_disconnect_by_data(box_, this);
  if (container_ != nullptr && gtk_widget_get_parent(box_) == container_) UnitBoxRemove(container_, box_);
  g_object_unref(box_);
}

void Unit::PlaceIn(GtkWidget* container) {
  if (container_ != nullptr && container_ != container) {
    g_object_ref(box_);
    UnitBoxRemove(container_, box_);
    container_ = container;
    ApplyGeometry();
    g_object_unref(box_);
    return;
  }
  container_ = container;
  ApplyGeometry();
}

void Unit::ApplyVisibility() {
  shown_ = true;
  gtk_widget_set_visible(box_, visible_ && HasVisibleForm());
}

void Unit::ApplyGeometry() {
  UnitBoxSetSize(box_, width_, height_);
  if (container_ != nullptr) UnitBoxPlace(container_, box_, left_, top_, width_, height_);
}

void Unit::SetContent(GtkWidget* widget) {
  UnitBoxSetContent(box_, widget);
  gtk_widget_show(widget);
  if (RaisesContentMouseEvents()) {
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(OnContentPress), this);
    g_signal_connect(widget, "button-release-event", G_CALLBACK(OnContentRelease), this);
    g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnContentMotion), this);
  }
}

void Unit::Redraw() { gtk_widget_queue_draw(box_); }

TypedValue Unit::ReadProperty(platform::Property number) {
  switch (static_cast<int32_t>(number)) {
    case 0: return TypedValue::Integer(left_);
    case 1: return TypedValue::Integer(top_);
    case 2: return TypedValue::Integer(width_);
    case 3: return TypedValue::Integer(height_);
    case 4: return NewTextValue(tag_);
    case 5: return TypedValue::Logical(visible_);
    case 6: return TypedValue::Logical(disabled_);
    case 7: return TypedValue::Integer(pointer_);
    default: break;
  }
  for (const auto& entry : OwnProperties()) {
    if (entry.number == number) return entry.read ? entry.read(*this) : TypedValue{};
  }
  return {};
}

bool Unit::WriteProperty(platform::Property number, const TypedValue& value) {
  int32_t code = static_cast<int32_t>(number);
  if (code == 4) {
    auto text = TextOf(value);
    if (!text) return false;
    tag_ = *text;
    return true;
  }
  if (code >= 0 && code <= 7) {
    auto integer = IntegerOf(value);
    if (!integer) return false;
    switch (code) {
      case 0: left_ = std::clamp(*integer, -kMaxExtent, kMaxExtent); ApplyGeometry(); break;
      case 1: top_ = std::clamp(*integer, -kMaxExtent, kMaxExtent); ApplyGeometry(); break;
      case 2: width_ = Clamp(*integer, 0); ApplyGeometry(); break;
      case 3: height_ = Clamp(*integer, 0); ApplyGeometry(); break;
      case 5:
        visible_ = *integer != 0;
        if (shown_) gtk_widget_set_visible(box_, visible_ && HasVisibleForm());
        break;
      case 6:
        disabled_ = *integer != 0;
        gtk_widget_set_sensitive(box_, !disabled_);
        OnDisabledChanged();
        Redraw();
        break;
      case 7: pointer_ = *integer; ApplyPointer(box_, pointer_); break;
    }
    return true;
  }
  for (const auto& entry : OwnProperties()) {
    if (entry.number == number) return entry.write ? entry.write(*this, value) : false;
  }
  return false;
}

}  // namespace runtime::units
