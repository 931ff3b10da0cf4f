// SPDX-License-Identifier: MIT
#include "runtime/units/form.h"

#include <algorithm>

#include "runtime/core/events.h"
#include "runtime/core/fatal.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/menu.h"
#include "runtime/units/unit_box.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {

using platform::TypedValue;
using platform::UnitId;
namespace property = platform::property;
namespace event = platform::event;

namespace {

// Builds a top-level GTK window from its template, fills it with units and turns toolkit signals
// into program events. Build makes the window and has CreateUnits make, nest and stack the units,
// then registers them; Start raises the opening events and shows the window. The FormSignals
// handlers keep the cached position, size and state current and pass events on through Raise.
// Closing runs through RequestClose or PostDestroy to Destroy, which sets destroyed_ so that Raise
// falls silent, and then calls the handler held here.
void (*destroyed_handler)(Form&) = nullptr;

// The system's face colour, under the window's picture when it has one.
constexpr GdkRGBA kButtonFace{0xf0 / 255.0, 0xf0 / 255.0, 0xf0 / 255.0, 1.0};

void PaintBackground(cairo_t* cr, int width, int height, uint32_t colour, cairo_surface_t* picture, int64_t mode) {
  // The colour goes down first, so it shows wherever the picture is transparent or does not reach.
  SetSourceColour(cr, colour, kButtonFace);
  cairo_paint(cr);
  if (picture == nullptr) return;
  int picture_width = cairo_image_surface_get_width(picture);
  int picture_height = cairo_image_surface_get_height(picture);
  switch (mode) {
    case 0:  // once, at the top-left corner
      cairo_set_source_surface(cr, picture, 0, 0);
      cairo_rectangle(cr, 0, 0, picture_width, picture_height);
      cairo_fill(cr);
      break;
    case 1: {  // tiled from the top-left corner
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
      cairo_set_source(cr, pattern);
      cairo_paint(cr);
      // Drops the creator's reference; the cairo context holds its own while the pattern is its
      // source.
      cairo_pattern_destroy(pattern);
      break;
    }
    case 2: {  // centred, shrunk to fit keeping proportions
      // The 1.0 keeps a small picture from being enlarged. An 800x300 picture in a 400x300 area
      // gets min(1, 0.5, 1) = 0.5, is drawn 400x150 and starts at y = 75.
      double scale = std::min({1.0, static_cast<double>(width) / picture_width,
                               static_cast<double>(height) / picture_height});
      double x = (width - picture_width * scale) / 2;
      double y = (height - picture_height * scale) / 2;
      // The move comes before the scaling, so x and y count in window pixels.
      cairo_translate(cr, x, y);
      cairo_scale(cr, scale, scale);
      cairo_set_source_surface(cr, picture, 0, 0);
      cairo_paint(cr);
      break;
    }
    default:  // stretched over the client area
      // Each axis has its own factor, so proportions may change. Mode values without a case of
      // their own also end here.
      cairo_scale(cr, static_cast<double>(width) / picture_width, static_cast<double>(height) / picture_height);
      cairo_set_source_surface(cr, picture, 0, 0);
      cairo_paint(cr);
      break;
  }
}

// Returns a new reference for the caller to release, or null when there is no picture.
GdkPixbuf* IconPixbuf(const PictureData* icon) {
  cairo_surface_t* surface = PictureSurface(icon);
  if (surface == nullptr) return nullptr;
  return gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                     cairo_image_surface_get_height(surface));
}

// Build reads this once for each form, so setting it later does not change windows already built.
PictureData program_icon;

}  // namespace

// Signal handlers of the toolkit window, with access to the form.
struct FormSignals {
  static gboolean Delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Form*>(data)->RequestClose();
    // TRUE stops GTK's default answer, which would destroy the window even when the program
    // refuses to close.
    return TRUE;
  }
  static gboolean Key(GtkWidget*, GdkEventKey* event, gpointer data) {
    // TRUE ends the handling here; on FALSE, GTK passes the key to the focused widget.
    return static_cast<Form*>(data)->HandleKey(*event) ? TRUE : FALSE;
  }
  static gboolean KeyUp(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* form = static_cast<Form*>(data);
    Unit* focused = form->FocusedUnit();
    if (focused == nullptr) return FALSE;
    TypedValue args[] = {TypedValue::Integer(VirtualKeyOf(event->keyval)), TypedValue::Integer(KeyFlagsOf(event->state))};
    return Consumes(form->Raise(focused->id(), event::KeyUp, args)) ? TRUE : FALSE;
  }
  static gboolean FocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
    // The data here is the unit, not the form as in the window's handlers.
    auto* unit = static_cast<Unit*>(data);
    unit->form().Raise(unit->id(), event::FocusGained);
    return FALSE;
  }
  static gboolean FocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* unit = static_cast<Unit*>(data);
    unit->form().Raise(unit->id(), event::FocusLost);
    return FALSE;
  }
  static gboolean ClientPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* form = static_cast<Form*>(data);
    TypedValue args[] = {TypedValue::Integer(static_cast<int32_t>(event->x)),
                         TypedValue::Integer(static_cast<int32_t>(event->y)), TypedValue::Integer(0)};
    // Double clicks also arrive at this handler with a type of their own, so the type is tested as
    // well as the button.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
      // A press the program consumes starts no drag.
      if (Consumes(form->Raise(UnitId::Window, event::LeftButtonDown, args))) return TRUE;
      if (form->spec_.self.Integer(static_cast<int32_t>(property::window::DragByClientArea), 1) != 0) {
        form->BeginMoveDrag(*event);
      }
      return TRUE;
    }
    if (event->type == GDK_BUTTON_PRESS && event->button == 3) {
      Consumes(form->Raise(UnitId::Window, event::RightButtonDown, args));
    }
    return TRUE;
  }
  static gboolean Configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* form = static_cast<Form*>(data);
    // Both comparisons must come before the fields are overwritten. The fields in turn are updated
    // before the events, so a routine that reads the position or size gets the new values.
    bool moved = event->x != form->x_ || event->y != form->y_;
    bool resized = event->width != form->client_width_ || event->height != form->client_height_;
    form->x_ = event->x;
    form->y_ = event->y;
    form->client_width_ = event->width;
    form->client_height_ = event->height;
    // Until Start has finished, changes are only recorded, as Start raises Moved and Resized
    // itself.
    if (form->started_ && moved) form->Raise(UnitId::Window, event::window::Moved);
    if (form->started_ && resized) form->Raise(UnitId::Window, event::window::Resized);
    return FALSE;
  }
  static gboolean WindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* form = static_cast<Form*>(data);
    // A window can be iconified and maximised at once; testing this bit first reports it as
    // minimised.
    if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
      form->state_ = static_cast<int32_t>(platform::WindowState::Minimised);
    } else if (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) {
      form->state_ = static_cast<int32_t>(platform::WindowState::Maximised);
    } else {
      form->state_ = static_cast<int32_t>(platform::WindowState::Normal);
    }
    return FALSE;
  }
};

// There is one handler for all forms, and a second call replaces the first.
void Form::SetDestroyedHandler(void (*handler)(Form&)) { destroyed_handler = handler; }

void Form::SetProgramIcon(const PictureData& icon) { program_icon = icon; }

Form::Form(const WindowTemplate& spec) : spec_(spec) {}

// Returns null when CreateUnits fails; the partly built form is then freed by its destructor.
std::unique_ptr<Form> Form::Build(const WindowTemplate& spec) {
  std::unique_ptr<Form> form(new Form(spec));
  const UnitTemplate& self = spec.self;
  // A template extent of 0 or less becomes 1, so the client area has at least one pixel each way.
  form->client_width_ = std::clamp(self.width, 1, kMaxExtent);
  form->client_height_ = std::clamp(self.height, 1, kMaxExtent);
  form->visible_ = self.visible;

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  form->window_ = window;
  // The form's own reference keeps window_ usable until the destructor lets it go.
  g_object_ref_sink(window);
  gtk_window_set_title(window, ToUtf8(self.Text(static_cast<int32_t>(property::window::Title))).c_str());
  gtk_window_set_decorated(window, self.Integer(static_cast<int32_t>(property::window::BorderStyle)) != 0);
  // A window that cannot be resized takes the size its content asks for, so the client box set
  // below decides it.
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_skip_taskbar_hint(window, self.Integer(static_cast<int32_t>(property::window::TaskbarButton), 1) == 0);
  gtk_window_set_keep_above(window, self.Integer(static_cast<int32_t>(property::window::AlwaysOnTop)) != 0);
  // The two-operand form yields the window's own icon when there is one and makes the program's
  // icon only otherwise.
  if (GdkPixbuf* icon = IconPixbuf(self.Picture(static_cast<int32_t>(property::window::Icon)))
                            ?: IconPixbuf(&program_icon)) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }

  form->client_ = UnitBoxNew();
  UnitBoxSetSize(form->client_, form->client_width_, form->client_height_);
  form->background_ = PictureSurface(self.Picture(static_cast<int32_t>(property::window::Picture)));
  // The callbacks need an address that stays good after the unique_ptr is moved to the caller; the
  // object itself does not move.
  Form* raw = form.get();
  UnitBoxSetDraw(form->client_, [raw](cairo_t* cr, int width, int height) {
    // The template is read again at each paint, not copied into the callback.
    const UnitTemplate& window_spec = raw->spec_.self;
    PaintBackground(cr, width, height,
                    static_cast<uint32_t>(window_spec.Integer(static_cast<int32_t>(property::window::Colour),
                                                              platform::kAutomaticColour)),
                    raw->background_, window_spec.Integer(static_cast<int32_t>(property::window::PictureMode)));
  });
  // A menu bar, when the template gives one, stands above the client area.
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Packed from the end, the client area stays at the bottom, and the menu that gets this column
  // later can stand above it.
  gtk_box_pack_end(GTK_BOX(column), form->client_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  gtk_widget_show(column);
  g_signal_connect(form->client_, "button-press-event", G_CALLBACK(FormSignals::ClientPress), raw);
  g_signal_connect(window, "delete-event", G_CALLBACK(FormSignals::Delete), raw);
  g_signal_connect(window, "key-press-event", G_CALLBACK(FormSignals::Key), raw);
  g_signal_connect(window, "key-release-event", G_CALLBACK(FormSignals::KeyUp), raw);
  g_signal_connect(window, "configure-event", G_CALLBACK(FormSignals::Configure), raw);
  g_signal_connect(window, "window-state-event", G_CALLBACK(FormSignals::WindowState), raw);

  // Centred on the primary screen, integer halves as the window system computes them.
  if (self.Integer(static_cast<int32_t>(property::window::State)) == static_cast<int32_t>(platform::WindowState::Centred)) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays name no primary monitor; the first one serves then.
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle screen{0, 0, 0, 0};
    if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &screen);
    // A 401x300 client area on a 1920x1080 screen at 0,0 gives x = 1519 / 2 = 759 and y = 780 / 2
    // = 390. The screen's own origin is added, as it need not be 0 with several monitors.
    form->x_ = screen.x + (screen.width - form->client_width_) / 2;
    form->y_ = screen.y + (screen.height - form->client_height_) / 2;
  } else {
    form->x_ = self.left;
    form->y_ = self.top;
  }
  gtk_window_move(window, form->x_, form->y_);
  gtk_widget_show(form->client_);
  // Creates the underlying window without showing it; Start decides about that.
  gtk_widget_realize(GTK_WIDGET(window));

  if (!form->CreateUnits()) return nullptr;
  form->menu_ = std::make_unique<FormMenu>(*form, column);

  // Registration waits until every unit exists, so a build that fails above does not register a
  // form about to be freed.
  RegisterUnit(spec.id, self.id, form.get());
  for (const auto& unit : form->units_) RegisterUnit(spec.id, unit->id(), unit.get());
  for (const auto& unit : form->units_) {
    if (GtkWidget* focus = unit->FocusWidget()) {
      // Connected after the default handler, so the widget has done its own focus work when the
      // program's routine runs.
      g_signal_connect_after(focus, "focus-in-event", G_CALLBACK(FormSignals::FocusIn), unit.get());
      g_signal_connect_after(focus, "focus-out-event", G_CALLBACK(FormSignals::FocusOut), unit.get());
    }
    // By now the whole window is registered, so a unit can look up its siblings here.
    unit->OnWindowBuilt();
  }
  return form;
}

bool Form::CreateUnits() {
  const size_t count = spec_.units.size();
  // The slots start out null, so each unit lands at its template index although the loop fills
  // them from the end: of three units, 2 is made first and 0 last.
  units_.resize(count);
  // From the last unit to the first, each first in the client area.
  for (size_t i = count; i-- > 0;) {
    const UnitTemplate& unit_spec = spec_.units[i];
    UnitFactory factory = FactoryFor(unit_spec.type);
    if (factory == nullptr) {
      // Drops the slots not filled yet, leaving only the units that were made.
      std::erase(units_, nullptr);
      return false;
    }
    units_[i] = factory(*this, unit_spec);
    if (!units_[i]) return false;
    // Each unit starts in the client area because its parent may not have been made yet; the next
    // loop can then rely on all of them.
    units_[i]->PlaceIn(client_);
  }
  // Units that lie inside another unit move into it, keeping their place relative to it.
  for (const auto& unit : units_) {
    if (unit->spec().parent != UnitId::None && unit->spec().parent != spec_.self.id) {
      unit->PlaceIn(ContainerBox(unit->spec().parent));
    }
  }
  // Template order is stacking order among units of one parent, the first on top.
  std::vector<GtkWidget*> containers{client_};
  // Gathers the boxes that can hold units, each of them once.
  for (const auto& unit : units_) {
    if (std::find(containers.begin(), containers.end(), unit->box()) == containers.end()) {
      containers.push_back(unit->box());
    }
  }
  for (GtkWidget* container : containers) {
    std::vector<GtkWidget*> order;
    for (const auto& unit : units_) {
      // Uses the same lookup as the placing above, so a unit whose parent id is unknown is ordered
      // in the client area, where it was put.
      if (ContainerBox(unit->spec().parent == spec_.self.id ? UnitId::None : unit->spec().parent) == container) {
        order.push_back(unit->box());
      }
    }
    UnitBoxSetOrder(container, order);
  }
  // The boxes get their windows before visibility is applied, so units that start hidden have
  // theirs too.
  for (const auto& unit : units_) gtk_widget_realize(unit->box());
  for (const auto& unit : units_) unit->ApplyVisibility();
  return true;
}

Form::~Form() {
  // The ids leave the registry first, so no command can look up a unit that is being taken apart.
  UnregisterUnit(spec_.id, spec_.self.id);
  menu_.reset();
  for (const auto& unit : units_) {
    // A build that failed may have left empty slots.
    if (unit) UnregisterUnit(spec_.id, unit->id());
  }
  // Later units first, as they were made in reverse.
  for (auto& unit : units_) unit.reset();
  // The units are gone by now: they are released while the window still stands, since their
  // destructors may touch its widgets, as the edit box's does. The unref then gives up the
  // reference taken in Build.
  if (window_ != nullptr) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }
}

// Searches the units only; for the window's own id, ContainerBox makes its test before calling
// this.
Unit* Form::Find(UnitId unit) const {
  for (const auto& candidate : units_) {
    if (candidate->id() == unit) return candidate.get();
  }
  return nullptr;
}

GtkWidget* Form::ContainerBox(UnitId unit) const {
  if (unit == UnitId::None || unit == spec_.self.id) return client_;
  Unit* container = Find(unit);
  // An id that matches no unit falls back to the client area, so the result can always be used as
  // a parent.
  return container ? container->box() : client_;
}

std::optional<TypedValue> Form::Raise(UnitId unit, platform::Event which, std::span<const TypedValue> args) {
  // Tests destroyed_ and not destroying_, because BeingDestroyed still has to be raised while the
  // form is closing.
  if (destroyed_) return std::nullopt;
  return RaiseEvent(spec_.id, unit, which, args);
}

void Form::Start() {
  Raise(UnitId::Window, event::window::CreationComplete);
  // The creation routine may itself close the window, so destroying_ is checked again before each
  // further step.
  if (!destroying_) Raise(UnitId::Window, event::window::Moved);
  if (!destroying_) Raise(UnitId::Window, event::window::Resized);
  // Set this late, it makes a visibility written by the opening routines a mere record in
  // visible_; the window is then shown once, with the final value.
  started_ = true;
  if (!destroying_ && visible_) gtk_widget_show(GTK_WIDGET(window_));
}

void Form::BeginMoveDrag(const GdkEventButton& event) {
  if (spec_.self.Integer(static_cast<int32_t>(property::window::Movable), 1) == 0) return;
  // The window manager takes over the drag and needs the pointer in screen coordinates, not those
  // of the client area.
  gtk_window_begin_move_drag(window_, static_cast<gint>(event.button), static_cast<gint>(event.x_root),
                             static_cast<gint>(event.y_root), event.time);
}

void Form::RequestClose() {
  if (destroying_) return;
  // The answer to this event is ignored; only the one to MayClose can keep the window.
  Raise(UnitId::Window, event::window::CloseRequested);
  auto may_close = Raise(UnitId::Window, event::window::MayClose);
  // A may-close routine that answers false keeps the window.
  if (may_close && !may_close->IsOmitted() && may_close->value == 0) return;
  Destroy();
}

void Form::PostDestroy() {
  if (destroying_) return;
  // Set at once, not in the idle call: further close requests return early, and Start skips its
  // remaining steps.
  destroying_ = true;
  // The idle call runs from the main loop, after the routine that asked has returned, so the form
  // is not taken apart beneath its callers. G_SOURCE_REMOVE makes it run once.
  g_idle_add(
      [](gpointer data) -> gboolean {
        static_cast<Form*>(data)->Destroy();
        return G_SOURCE_REMOVE;
      },
      this);
}

void Form::Destroy() {
  // The test is on destroyed_ because PostDestroy has already set destroying_ by the time it gets
  // here.
  if (destroyed_) return;
  destroying_ = true;
  // The window's routine sees every unit still there.
  Raise(UnitId::Window, event::window::BeingDestroyed);
  // Must follow the event above, since Raise drops everything once this is set.
  destroyed_ = true;
  gtk_widget_hide(GTK_WIDGET(window_));
  // Comes last: the form is not touched after the call, so the handler may release it.
  if (destroyed_handler) destroyed_handler(*this);
}

// Offers a key in a fixed order: the focused unit's own claim, Tab, Escape, the KeyDown event,
// then the Character event. The first step that uses the key returns true; false leaves it to GTK.
bool Form::HandleKey(const GdkEventKey& event) {
  Unit* focused = FocusedUnit();
  // Masking drops Caps Lock, Num Lock and the mouse buttons, which would otherwise spoil the test
  // for no modifiers at all.
  auto modifiers = static_cast<GdkModifierType>(event.state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK));
  bool taken = focused != nullptr && focused->TakesKey(event.keyval, modifiers);
  // Shift+Tab usually arrives as ISO_Left_Tab, a key of its own, and moves backwards whatever the
  // Shift bit says.
  if (!taken && (event.keyval == GDK_KEY_Tab || event.keyval == GDK_KEY_ISO_Left_Tab) &&
      (modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0) {
    MoveFocus(event.keyval == GDK_KEY_Tab && (modifiers & GDK_SHIFT_MASK) == 0);
    return true;
  }
  if (!taken && event.keyval == GDK_KEY_Escape && modifiers == 0 &&
      spec_.self.Integer(static_cast<int32_t>(property::window::EscCloses)) != 0) {
    RequestClose();
    return true;
  }
  if (focused != nullptr) {
    TypedValue args[] = {TypedValue::Integer(VirtualKeyOf(event.keyval)),
                         TypedValue::Integer(KeyFlagsOf(event.state))};
    if (Consumes(Raise(focused->id(), event::KeyDown, args))) return true;
    // A typed character, as its GBK code.
    gunichar character = gdk_keyval_to_unicode(event.keyval);
    // Keys that stand for no character give 0 and fail this test, as do control codes.
    // Combinations with Ctrl or Alt are shortcuts, not typing.
    if (character >= 0x20 && (modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0) {
      // g_unichar_to_utf8 writes no terminator, so the zeroed array provides it.
      char utf8[8] = {};
      g_unichar_to_utf8(character, utf8);
      std::string gbk = ToGbk(utf8);
      // A double-byte character becomes one number with the lead byte on top: bytes D6 D0 give
      // 0xD6D0, or 54992, while "A" stays 65.
      int32_t code = gbk.size() == 2 ? (static_cast<uint8_t>(gbk[0]) << 8) | static_cast<uint8_t>(gbk[1])
                                     : static_cast<uint8_t>(gbk[0]);
      TypedValue character_args[] = {TypedValue::Integer(code)};
      auto result = Raise(focused->id(), event::Character, character_args);
      if (Consumes(result)) return true;
      // Another value replaces the character: the text widget gets that one instead.
      if (result && !result->IsOmitted() && result->AsInteger() != code) {
        int32_t replacement = result->AsInteger();
        // The reverse of the packing above: 0xD6D0 splits into D6 and D0 again, and 66 becomes the
        // single byte "B".
        std::string bytes = replacement > 0xff ? std::string{static_cast<char>(replacement >> 8), static_cast<char>(replacement & 0xff)}
                                               : std::string(1, static_cast<char>(replacement));
        GtkWidget* widget = focused->FocusWidget();
        // Only these two widget kinds are known here to have the insert-at-cursor signal. For
        // others the key is still swallowed.
        if (GTK_IS_TEXT_VIEW(widget) || GTK_IS_ENTRY(widget)) {
          g_signal_emit_by_name(widget, "insert-at-cursor", ToUtf8(bytes).c_str());
        }
        return true;
      }
    }
  }
  return false;
}

Unit* Form::FocusedUnit() const {
  GtkWidget* focus = gtk_window_get_focus(window_);
  if (focus == nullptr) return nullptr;
  for (const auto& unit : units_) {
    GtkWidget* widget = unit->FocusWidget();
    // The focus may sit on a widget inside the unit's focus widget, so descendants count as well.
    if (widget != nullptr && (widget == focus || gtk_widget_is_ancestor(focus, widget))) return unit.get();
  }
  return nullptr;
}

void Form::MoveFocus(bool forward) {
  std::vector<Unit*> stops;
  for (const auto& unit : units_) {
    GtkWidget* widget = unit->FocusWidget();
    // Both GTK tests look at the parents too, so a unit inside a hidden or disabled container is
    // passed over.
    if (unit->spec().tabStop && widget != nullptr && gtk_widget_is_visible(unit->box()) &&
        gtk_widget_is_sensitive(unit->box())) {
      stops.push_back(unit.get());
    }
  }
  if (stops.empty()) return;
  Unit* focused = FocusedUnit();
  auto at = std::find(stops.begin(), stops.end(), focused);
  size_t index;
  if (at == stops.end()) {
    // With no stop focused, Tab starts at the first and Shift+Tab at the last.
    index = forward ? 0 : stops.size() - 1;
  } else {
    size_t current = static_cast<size_t>(at - stops.begin());
    // Wraps at both ends. Adding the size before subtracting keeps the unsigned index from
    // underflowing: back from 0 among three stops gives (0 + 3 - 1) % 3 = 2.
    index = forward ? (current + 1) % stops.size() : (current + stops.size() - 1) % stops.size();
  }
  gtk_widget_grab_focus(stops[index]->FocusWidget());
}

TypedValue Form::ReadProperty(platform::Property number) {
  const UnitTemplate& self = spec_.self;
  // These cases answer from the live window or the cached fields where the value can change; the
  // template would still give the opening one.
  switch (static_cast<int32_t>(number)) {
    case 0: return TypedValue::Integer(x_);
    case 1: return TypedValue::Integer(y_);
    case 2: return TypedValue::Integer(client_width_);
    case 3: return TypedValue::Integer(client_height_);
    case 4: return NewTextValue(self.tag);
    case 5: return TypedValue::Logical(visible_);
    // The property says disabled while GTK keeps sensitive, so reading and writing both invert it.
    case 6: return TypedValue::Logical(!gtk_widget_get_sensitive(GTK_WIDGET(window_)));
    case 7: return TypedValue::Integer(self.pointer);
    case 8: return NewTextValue(ToGbk(gtk_window_get_title(window_) ? gtk_window_get_title(window_) : ""));
    case 18: return TypedValue::Integer(state_);
    default: break;
  }
  // Other numbers come from the template setting. One that is absent, or neither integer nor text,
  // gives an empty value.
  const SettingValue* setting = self.Setting(static_cast<int32_t>(number));
  if (setting == nullptr) return {};
  if (const auto* integer = std::get_if<int64_t>(setting)) return TypedValue::Integer(static_cast<int32_t>(*integer));
  if (const auto* text = std::get_if<std::string>(setting)) return NewTextValue(*text);
  return {};
}

bool Form::WriteProperty(platform::Property number, const TypedValue& value) {
  // Handled ahead of the rest, which accept integers only.
  if (number == property::window::Title) {
    auto text = TextOf(value);
    if (!text) return false;
    gtk_window_set_title(window_, ToUtf8(*text).c_str());
    return true;
  }
  auto integer = IntegerOf(value);
  if (!integer) return false;
  switch (static_cast<int32_t>(number)) {
    // Negative positions are allowed, as a window may lie left of or above the screen origin. The
    // move call takes both coordinates, so the cached other one goes along.
    case 0: x_ = std::clamp(*integer, -kMaxExtent, kMaxExtent); gtk_window_move(window_, x_, y_); return true;
    case 1: y_ = std::clamp(*integer, -kMaxExtent, kMaxExtent); gtk_window_move(window_, x_, y_); return true;
    case 5:
      visible_ = *integer != 0;
      // Before Start the value is only stored, and Start acts on it.
      if (started_) gtk_widget_set_visible(GTK_WIDGET(window_), visible_);
      return true;
    case 6: gtk_widget_set_sensitive(GTK_WIDGET(window_), *integer == 0); return true;
    // state_ is not set here; the window-state handler updates it when the change is reported.
    case 18:
      switch (static_cast<platform::WindowState>(*integer)) {
        case platform::WindowState::Minimised: gtk_window_iconify(window_); break;
        case platform::WindowState::Maximised: gtk_window_maximize(window_); break;
        case platform::WindowState::Centred:
        case platform::WindowState::Normal:
          // Either state may be in force, so both are undone. Centred restores the window just as
          // Normal does and does not move it.
          gtk_window_deiconify(window_);
          gtk_window_unmaximize(window_);
          break;
        default: return false;
      }
      return true;
    default:
      // Numbers without a case are refused, including the width and height that ReadProperty
      // answers.
      return false;
  }
}

}  // namespace runtime::units
