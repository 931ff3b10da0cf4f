// SPDX-License-Identifier: MIT
#include "runtime/units/unit_box.h"

#include <algorithm>
#include <memory>

namespace runtime::units {
namespace {

struct Placed {
  GtkWidget* widget;
  GdkRectangle rect;
};

struct BoxState {
  GtkWidget* content = nullptr;
  std::vector<Placed> children;  // top first once ordered
  int width = 0;
  int height = 0;
  UnitBoxDraw draw;
};

struct UnitBox {
  GtkContainer parent;
  BoxState* state;
};

struct UnitBoxClass {
  GtkContainerClass parent_class;
};

G_DEFINE_TYPE(UnitBox, unit_box, GTK_TYPE_CONTAINER)

BoxState& State(GtkWidget* widget) { return *reinterpret_cast<UnitBox*>(widget)->state; }

// Windows of children realized or shown later land on top (showing a window raises it): put
// every child back in its place.
void Restack(GtkWidget* widget) {
  BoxState& state = State(widget);
  for (auto it = state.children.rbegin(); it != state.children.rend(); ++it) {
    if (gtk_widget_get_realized(it->widget) && gtk_widget_get_has_window(it->widget)) {
      gdk_window_raise(gtk_widget_get_window(it->widget));
    }
  }
  if (state.content && gtk_widget_get_realized(state.content) && gtk_widget_get_has_window(state.content)) {
    gdk_window_lower(gtk_widget_get_window(state.content));
  }
}

void OnChildChanged(GtkWidget* child, gpointer) {
  GtkWidget* parent = gtk_widget_get_parent(child);
  if (parent != nullptr) Restack(parent);
}

void unit_box_init(UnitBox* box) {
  box->state = new BoxState;
  gtk_widget_set_has_window(GTK_WIDGET(box), TRUE);
}

void unit_box_finalize(GObject* object) {
  delete reinterpret_cast<UnitBox*>(object)->state;
  G_OBJECT_CLASS(unit_box_parent_class)->finalize(object);
}

void unit_box_realize(GtkWidget* widget) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  gtk_widget_set_realized(widget, TRUE);

  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.x = allocation.x;
  attributes.y = allocation.y;
  attributes.width = allocation.width;
  attributes.height = allocation.height;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.visual = gtk_widget_get_visual(widget);
  attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                          GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                          GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK;
  GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                     GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  gtk_widget_register_window(widget, window);
  gtk_widget_set_window(widget, window);
  Restack(widget);
}

void unit_box_get_preferred_width(GtkWidget* widget, gint* minimum, gint* natural) {
  *minimum = *natural = State(widget).width;
}

void unit_box_get_preferred_height(GtkWidget* widget, gint* minimum, gint* natural) {
  *minimum = *natural = State(widget).height;
}

void Allocate(GtkWidget* child, int x, int y, int width, int height) {
  // Asked for the record only: a unit is as large as its rectangle, not as its content wants.
  GtkRequisition ignored;
  gtk_widget_get_preferred_size(child, &ignored, nullptr);
  GtkAllocation allocation{x, y, std::max(width, 1), std::max(height, 1)};
  gtk_widget_size_allocate(child, &allocation);
}

void unit_box_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
  gtk_widget_set_allocation(widget, allocation);
  if (gtk_widget_get_realized(widget)) {
    gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                           allocation->height);
  }
  BoxState& state = State(widget);
  if (state.content && gtk_widget_get_visible(state.content)) {
    Allocate(state.content, 0, 0, allocation->width, allocation->height);
  }
  for (const auto& child : state.children) {
    if (gtk_widget_get_visible(child.widget)) {
      Allocate(child.widget, child.rect.x, child.rect.y, child.rect.width, child.rect.height);
    }
  }
}

gboolean unit_box_draw(GtkWidget* widget, cairo_t* cr) {
  BoxState& state = State(widget);
  if (gtk_cairo_should_draw_window(cr, gtk_widget_get_window(widget)) && state.draw) {
    cairo_save(cr);
    state.draw(cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    cairo_restore(cr);
  }
  if (state.content) gtk_container_propagate_draw(GTK_CONTAINER(widget), state.content, cr);
  for (auto it = state.children.rbegin(); it != state.children.rend(); ++it) {
    gtk_container_propagate_draw(GTK_CONTAINER(widget), it->widget, cr);
  }
  return FALSE;
}

void unit_box_add(GtkContainer* container, GtkWidget* child) { UnitBoxSetContent(GTK_WIDGET(container), child); }

void unit_box_remove(GtkContainer* container, GtkWidget* child) {
  BoxState& state = State(GTK_WIDGET(container));
  bool was_visible = gtk_widget_get_visible(child);
  if (state.content == child) {
    state.content = nullptr;
  } else {
    auto found = std::find_if(state.children.begin(), state.children.end(),
                              [child](const Placed& placed) { return placed.widget == child; });
    if (found == state.children.end()) return;
    state.children.erase(found);
  }
  g_signal_handlers_disconnect_by_func(child, reinterpret_cast<gpointer>(OnChildChanged), nullptr);
  gtk_widget_unparent(child);
  if (was_visible) gtk_widget_queue_resize(GTK_WIDGET(container));
}

void unit_box_forall(GtkContainer* container, gboolean, GtkCallback callback, gpointer data) {
  BoxState& state = State(GTK_WIDGET(container));
  // The callback may remove the child it is given.
  std::vector<GtkWidget*> widgets;
  if (state.content) widgets.push_back(state.content);
  for (const auto& child : state.children) widgets.push_back(child.widget);
  for (GtkWidget* widget : widgets) callback(widget, data);
}

GType unit_box_child_type(GtkContainer*) { return GTK_TYPE_WIDGET; }

void unit_box_class_init(UnitBoxClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = unit_box_finalize;
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->realize = unit_box_realize;
  widget_class->get_preferred_width = unit_box_get_preferred_width;
  widget_class->get_preferred_height = unit_box_get_preferred_height;
  widget_class->size_allocate = unit_box_size_allocate;
  widget_class->draw = unit_box_draw;
  GtkContainerClass* container_class = GTK_CONTAINER_CLASS(klass);
  container_class->add = unit_box_add;
  container_class->remove = unit_box_remove;
  container_class->forall = unit_box_forall;
  container_class->child_type = unit_box_child_type;
}

void Adopt(GtkWidget* box, GtkWidget* child) {
  gtk_widget_set_parent(child, box);
  g_signal_connect_after(child, "realize", G_CALLBACK(OnChildChanged), nullptr);
  g_signal_connect_after(child, "map", G_CALLBACK(OnChildChanged), nullptr);
}

}  // namespace

GtkWidget* UnitBoxNew() { return GTK_WIDGET(g_object_new(unit_box_get_type(), nullptr)); }

void UnitBoxSetSize(GtkWidget* box, int width, int height) {
  BoxState& state = State(box);
  // A resize climbs to the toplevel and lays out the whole window: only for a real change.
  if (state.width == width && state.height == height) return;
  state.width = width;
  state.height = height;
  gtk_widget_queue_resize(box);
}

void UnitBoxSetContent(GtkWidget* box, GtkWidget* content) {
  BoxState& state = State(box);
  if (state.content) gtk_container_remove(GTK_CONTAINER(box), state.content);
  state.content = content;
  Adopt(box, content);
  gtk_widget_queue_resize(box);
}

void UnitBoxPlace(GtkWidget* box, GtkWidget* child, int x, int y, int width, int height) {
  BoxState& state = State(box);
  GdkRectangle rect{x, y, width, height};
  for (auto& placed : state.children) {
    if (placed.widget == child) {
      placed.rect = rect;
      // Only the child moves: its parent's other children keep their allocations.
      if (gtk_widget_get_visible(child) && gtk_widget_get_realized(box)) {
        Allocate(child, x, y, width, height);
        gtk_widget_queue_draw(box);
      }
      return;
    }
  }
  state.children.push_back({child, rect});
  Adopt(box, child);
  gtk_widget_queue_resize(box);
}

void UnitBoxRemove(GtkWidget* box, GtkWidget* child) { gtk_container_remove(GTK_CONTAINER(box), child); }

void UnitBoxSetOrder(GtkWidget* box, const std::vector<GtkWidget*>& order) {
  BoxState& state = State(box);
  std::vector<Placed> ordered;
  for (GtkWidget* widget : order) {
    auto found = std::find_if(state.children.begin(), state.children.end(),
                              [widget](const Placed& placed) { return placed.widget == widget; });
    if (found != state.children.end()) ordered.push_back(*found);
  }
  for (const auto& placed : state.children) {
    if (std::find(order.begin(), order.end(), placed.widget) == order.end()) ordered.push_back(placed);
  }
  state.children = std::move(ordered);
  if (gtk_widget_get_realized(box)) Restack(box);
}

void UnitBoxSetDraw(GtkWidget* box, UnitBoxDraw draw) {
  State(box).draw = std::move(draw);
  gtk_widget_queue_draw(box);
}

}  // namespace runtime::units
