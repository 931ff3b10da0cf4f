// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/registry.h"
#include "runtime/core/template_model.h"

namespace runtime::units {

class Form;

// A menu item of a window, answering its properties (0 caption, 1 checked, 2 disabled,
// 3 visible) like a unit.
class MenuItem final : public PropertyTarget {
 public:
  MenuItem(class FormMenu& menu, const MenuItemTemplate& spec);

  const MenuItemTemplate& spec() const { return spec_; }
  const std::string& caption() const { return caption_; }  // GBK
  bool checked() const { return checked_; }
  bool disabled() const { return disabled_; }
  bool visible() const { return visible_; }

  platform::TypeCode Type() const override { return platform::TypeCode::MenuItem; }
  platform::TypedValue ReadProperty(platform::Property property) override;
  bool WriteProperty(platform::Property property, const platform::TypedValue& value) override;

 private:
  FormMenu& menu_;
  const MenuItemTemplate& spec_;
  std::string caption_;
  bool checked_, disabled_, visible_;
};

// The window's menu: its items, and the menu bar of the top items that are not hidden. A hidden
// item is left out together with the items below it; no item shown means no bar at all.
class FormMenu {
 public:
  FormMenu(Form& form, GtkWidget* bar_holder);
  ~FormMenu();

  MenuItem* Find(platform::UnitId id) const;
  // The items below `top` that are not hidden, in order.
  std::vector<MenuItem*> Below(platform::UnitId top) const;
  void Rebuild();

 private:
  static void Activated(GtkMenuItem* widget, gpointer data);

  Form& form_;
  GtkWidget* holder_;
  GtkWidget* bar_ = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace runtime::units
