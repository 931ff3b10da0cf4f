// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

// A container with a window of its own that holds at most one content widget, filling it, and
// any number of children at fixed places. Its children's allocations ignore their minimum
// sizes: a unit is exactly as large as the program says. Children stack in the order given
// by UnitBoxSetOrder (first on top), whatever order they were realized in.
namespace runtime::units {

GtkWidget* UnitBoxNew();
void UnitBoxSetSize(GtkWidget* box, int width, int height);
void UnitBoxSetContent(GtkWidget* box, GtkWidget* content);
// Puts `child` at (x, y) with the given size; moves it when it is there already.
void UnitBoxPlace(GtkWidget* box, GtkWidget* child, int x, int y, int width, int height);
void UnitBoxRemove(GtkWidget* box, GtkWidget* child);
// Restacks the placed children: `order` lists them top first.
void UnitBoxSetOrder(GtkWidget* box, const std::vector<GtkWidget*>& order);

using UnitBoxDraw = std::function<void(cairo_t*, int width, int height)>;
// Paints the box below its content and children.
void UnitBoxSetDraw(GtkWidget* box, UnitBoxDraw draw);

}  // namespace runtime::units
