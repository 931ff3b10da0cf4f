// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/Events.h"
#include "platform/Ids.h"
#include "platform/TypedValue.h"
#include "runtime/core/registry.h"
#include "runtime/core/template_model.h"
#include "runtime/units/unit.h"

namespace runtime::units {

class FormMenu;

// A window built from its template: a frameless toplevel whose client area is a box holding
// the units. The form answers the window's own properties as unit 0x06010000.
class Form : public PropertyTarget {
 public:
  // Builds the window hidden, with all its units, stacked and shown as the template says.
  // Nothing when a unit cannot be created.
  static std::unique_ptr<Form> Build(const WindowTemplate& spec);
  ~Form() override;

  platform::WindowId id() const { return spec_.id; }
  const WindowTemplate& spec() const { return spec_; }
  GtkWindow* window() const { return window_; }
  GtkWidget* client() const { return client_; }
  Unit* Find(platform::UnitId unit) const;
  const std::vector<std::unique_ptr<Unit>>& units() const { return units_; }
  FormMenu& menu() const { return *menu_; }

  // Raises events 0, 3 and 4 while the window exists, then shows it in its start state.
  void Start();

  // Raises an event of one of the form's units (or of the window itself).
  std::optional<platform::TypedValue> Raise(platform::UnitId unit, platform::Event event,
                                            std::span<const platform::TypedValue> args = {});

  // A left press that moves the window as a press on a caption would.
  void BeginMoveDrag(const GdkEventButton& event);
  // A close request from the system or from Esc: events 12 and 1, then destruction unless the
  // may-close routine said no.
  void RequestClose();
  // Destroys the window once the main loop is back, without a close request.
  void PostDestroy();

  // The client-area box of a unit that other units lie in (the window itself for None).
  GtkWidget* ContainerBox(platform::UnitId unit) const;

  platform::TypeCode Type() const override { return platform::TypeCode::Window; }
  platform::TypedValue ReadProperty(platform::Property property) override;
  bool WriteProperty(platform::Property property, const platform::TypedValue& value) override;

  // Called when the window has been destroyed, so the runtime can end the loop.
  static void SetDestroyedHandler(void (*handler)(Form&));
  // The program's icon, for windows whose template gives none.
  static void SetProgramIcon(const PictureData& icon);

  bool destroyed() const { return destroyed_; }
  // The unit whose widget has the keyboard focus, if any.
  Unit* FocusedUnit() const;

 private:
  explicit Form(const WindowTemplate& spec);
  bool CreateUnits();
  void Destroy();
  bool HandleKey(const GdkEventKey& event);
  void MoveFocus(bool forward);

  const WindowTemplate& spec_;
  GtkWindow* window_ = nullptr;
  GtkWidget* client_ = nullptr;
  std::vector<std::unique_ptr<Unit>> units_;
  std::unique_ptr<FormMenu> menu_;
  bool started_ = false;
  bool destroying_ = false;
  bool destroyed_ = false;
  bool visible_ = true;
  int32_t state_ = 0;
  int32_t x_ = 0, y_ = 0;
  int32_t client_width_ = 0, client_height_ = 0;
  cairo_surface_t* background_ = nullptr;

  friend struct FormSignals;
};

}  // namespace runtime::units
