// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/Events.h"
#include "platform/Properties.h"
#include "platform/TypedValue.h"
#include "runtime/core/registry.h"
#include "runtime/core/template_model.h"

namespace runtime::units {

class Form;

// Every unit's geometry is held within these limits.
inline constexpr int32_t kMaxExtent = 32627;

// One unit of a window. Each unit lives in a box of its own (a widget with its own window), so
// stacking, clipping and hit-testing all follow the template order. A unit type either draws
// its box itself (Draw) or fills it with a toolkit widget (SetContent).
class Unit : public PropertyTarget {
 public:
  Unit(Form& form, const UnitTemplate& spec);
  ~Unit() override;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  platform::UnitId id() const { return spec_.id; }
  platform::TypeCode Type() const override { return spec_.type; }
  const UnitTemplate& spec() const { return spec_; }
  Form& form() const { return form_; }
  GtkWidget* box() const { return box_; }

  int32_t left() const { return left_; }
  int32_t top() const { return top_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool visible() const { return visible_; }
  bool disabled() const { return disabled_; }

  // Properties 0 to 7 are answered here; a type's own come from OwnProperties().
  platform::TypedValue ReadProperty(platform::Property property) final;
  bool WriteProperty(platform::Property property, const platform::TypedValue& value) final;

  // --- What a type may override ---

  // A left press on such a unit moves the window, as a press on a caption would.
  virtual bool DragsWindow() const { return false; }
  // The widget that takes the keyboard focus, or nullptr for a unit that never has it.
  virtual GtkWidget* FocusWidget() const { return nullptr; }
  // True when the focused unit keeps this key for itself instead of the window's handling.
  virtual bool TakesKey(guint /*keyval*/, GdkModifierType /*state*/) const { return false; }
  // Paints the box; called with the box's size. Units with a content widget draw nothing here.
  virtual void Draw(cairo_t* /*cr*/, int /*width*/, int /*height*/) {}
  // Pointer crossing and buttons on the box itself (not on a content widget).
  virtual void OnEnter() {}
  virtual void OnLeave() {}
  virtual void OnButtonPress(const GdkEventButton& /*event*/) {}
  virtual void OnButtonRelease(const GdkEventButton& /*event*/) {}
  virtual void OnMotion(const GdkEventMotion& /*event*/) {}
  virtual void OnDisabledChanged() {}
  // Called once the whole window has been built, before it is shown.
  virtual void OnWindowBuilt() {}
  // Units such as the timer have no visible form: their box never shows.
  virtual bool HasVisibleForm() const { return true; }
  // Whether pointer presses on the content widget raise the unit's mouse events. A web pane's
  // page takes its presses itself.
  virtual bool RaisesContentMouseEvents() const { return true; }

  // Puts the unit's box into `container` (the window's client area or a containing unit) at
  // the unit's place; the form calls it while building.
  void PlaceIn(GtkWidget* container);
  // Shows the box when its visible flag says so; the form calls it once the units are stacked.
  void ApplyVisibility();

 struct PropertyEntry {
    platform::Property number;
    platform::TypedValue (*read)(Unit&);                // nullptr: not readable
    bool (*write)(Unit&, const platform::TypedValue&);  // nullptr: read-only
  };

 protected:
  virtual std::span<const PropertyEntry> OwnProperties() const { return {}; }

  // Makes `widget` fill the box; the box keeps it.
  void SetContent(GtkWidget* widget);
  void Redraw();

 private:
  void ApplyGeometry();

  Form& form_;
  const UnitTemplate& spec_;
  GtkWidget* box_ = nullptr;
  GtkWidget* container_ = nullptr;
  bool shown_ = false;  // the form has shown the units
  int32_t left_, top_, width_, height_;
  bool visible_, disabled_;
  int32_t pointer_;
  std::string tag_;
};

// A property table entry from a unit type's member functions:
//   UnitProperty<Label, &Label::ReadCaption, &Label::WriteCaption>(property::label::Caption)
template <typename T, platform::TypedValue (T::*Read)(), bool (T::*Write)(const platform::TypedValue&) = nullptr>
constexpr Unit::PropertyEntry UnitProperty(platform::Property number) {
  struct Thunks {
    static platform::TypedValue DoRead(Unit& unit) { return (static_cast<T&>(unit).*Read)(); }
    static bool DoWrite(Unit& unit, const platform::TypedValue& value) {
      if constexpr (Write != nullptr) return (static_cast<T&>(unit).*Write)(value);
      return false;
    }
  };
  return {number, &Thunks::DoRead, Write == nullptr ? nullptr : &Thunks::DoWrite};
}

}  // namespace runtime::units
