// SPDX-License-Identifier: MIT
#include "runtime/units/menu.h"

#include "platform/Properties.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"

namespace runtime::units {

using platform::TypedValue;

// Keeps a flat list of menu items and builds from it a GTK menu bar at the top of a holder box.
// The list outlives the widgets: a property write changes the item and then calls Rebuild, which
// throws the whole bar away and makes a new one. Signal handlers carry pointers to items, not to
// widgets, so they stay good across rebuilds. An item keeps a reference to its template entry,
// which therefore has to outlive it.
MenuItem::MenuItem(FormMenu& menu, const MenuItemTemplate& spec)
    : menu_(menu),
      spec_(spec),
      caption_(spec.caption),
      checked_(spec.flags & static_cast<uint32_t>(platform::MenuFlags::Checked)),
      disabled_(spec.flags & static_cast<uint32_t>(platform::MenuFlags::Disabled)),
      visible_(!(spec.flags & static_cast<uint32_t>(platform::MenuFlags::Hidden))) {}

TypedValue MenuItem::ReadProperty(platform::Property property) {
  switch (static_cast<int32_t>(property)) {
    case 0: return NewTextValue(caption_);
    case 1: return TypedValue::Logical(checked_);
    case 2: return TypedValue::Logical(disabled_);
    case 3: return TypedValue::Logical(visible_);
    default: return {};
  }
}

bool MenuItem::WriteProperty(platform::Property property, const TypedValue& value) {
  if (static_cast<int32_t>(property) == 0) {
    auto text = TextOf(value);
    if (!text) return false;
    caption_ = *text;
  } else {
    auto integer = IntegerOf(value);
    if (!integer) return false;
    switch (static_cast<int32_t>(property)) {
      case 1: checked_ = *integer != 0; break;
      case 2: disabled_ = *integer != 0; break;
      case 3: visible_ = *integer != 0; break;
      default: return false;
    }
  }
  menu_.Rebuild();
  return true;
}

FormMenu::FormMenu(Form& form, GtkWidget* holder) : form_(form), holder_(holder) {
  for (const auto& item : form.spec().menu) {
    // Held by pointer so that an item's address, given to the registry here and to signal handlers
    // later, stays the same as the vector grows.
    items_.push_back(std::make_unique<MenuItem>(*this, item));
    RegisterUnit(form.id(), item.id, items_.back().get());
  }
  Rebuild();
}

FormMenu::~FormMenu() {
  for (const auto& item : items_) UnregisterUnit(form_.id(), item->spec().id);
}

MenuItem* FormMenu::Find(platform::UnitId id) const {
  for (const auto& item : items_) {
    if (item->spec().id == id) return item.get();
  }
  return nullptr;
}

// Belonging goes by position: items after a level 0 entry are its own until the next level 0
// entry. For levels 0, 1, 2, 0, 1 the first top gets the second and third item, in one flat list.
std::vector<MenuItem*> FormMenu::Below(platform::UnitId top) const {
  std::vector<MenuItem*> below;
  bool inside = false;
  for (const auto& item : items_) {
    if (item->spec().level == 0) {
      inside = item->spec().id == top;
      continue;
    }
    if (inside && item->visible()) below.push_back(item.get());
  }
  return below;
}

void FormMenu::Activated(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<MenuItem*>(data);
  if (item->spec().thunk != nullptr && !item->disabled()) item->spec().thunk(0, nullptr);
}

void FormMenu::Rebuild() {
  if (bar_ != nullptr) {
    gtk_widget_destroy(bar_);
    // Cleared at once, as the early return below would otherwise leave a pointer to a destroyed
    // widget.
    bar_ = nullptr;
  }
  std::vector<MenuItem*> tops;
  for (const auto& item : items_) {
    if (item->spec().level == 0 && item->visible()) tops.push_back(item.get());
  }
  if (tops.empty()) return;
  bar_ = gtk_menu_bar_new();
  for (MenuItem* top : tops) {
    GtkWidget* entry = gtk_menu_item_new_with_label(ToUtf8(top->caption()).c_str());
    gtk_widget_set_sensitive(entry, !top->disabled());
    std::vector<MenuItem*> below = Below(top->spec().id);
    // A top item with nothing shown below it acts as a command and answers a click itself.
    if (below.empty()) {
      g_signal_connect(entry, "activate", G_CALLBACK(Activated), top);
    } else {
      GtkWidget* submenu = gtk_menu_new();
      for (MenuItem* item : below) {
        GtkWidget* child = gtk_check_menu_item_new_with_label(ToUtf8(item->caption()).c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(child), item->checked());
        gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(child), FALSE);
        gtk_widget_set_sensitive(child, !item->disabled());
        // Connected after gtk_check_menu_item_set_active, which emits activate when it changes the
        // state; the other way round, building the bar would run the command of a checked item.
        g_signal_connect(child, "activate", G_CALLBACK(Activated), item);
        gtk_menu_shell_append(GTK_MENU_SHELL(submenu), child);
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), submenu);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(bar_), entry);
  }
  gtk_box_pack_start(GTK_BOX(holder_), bar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(holder_), bar_, 0);
  gtk_widget_show_all(bar_);
}

}  // namespace runtime::units
