// SPDX-License-Identifier: MIT
// A picture button: one picture per state, drawn at its own size over black, and a click when
// the left button is released over it after a press on it.
#include <array>

#include "runtime/units/caption_text.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

namespace p = platform::property::pic_btn;
using platform::TypedValue;

enum Slot : int { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
enum Kind : int32_t { kPush = 0, kToggle = 1 };

class PicBtnUnit final : public DrawnUnit {
 public:
  PicBtnUnit(Form& form, const UnitTemplate& from)
      : DrawnUnit(form, from),
        kind_(static_cast<int32_t>(from.Integer(p::Kind))),
        selected_(from.Integer(p::Selected) != 0 ? 1 : 0),
        key_(static_cast<int32_t>(from.Integer(p::TransparentColour, platform::kAutomaticColour))) {
    static constexpr platform::Property kSlots[] = {p::NormalPicture, p::HoverPicture, p::PressedPicture,
                                                    p::DisabledPicture};
    for (int slot = 0; slot < 4; ++slot) pictures_[slot].Load(from.Picture(static_cast<int32_t>(kSlots[slot])));
  }
  ~PicBtnUnit() override {
    for (auto& shown : shown_) {
      if (shown.surface) cairo_surface_destroy(shown.surface);
    }
  }

  void Draw(cairo_t* cr, int width, int height) override {
    cairo_surface_t* picture = Shown(ShownSlot());
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    // Black everywhere but under the picture, whose keyed-out pixels let the window show.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, width, height);
    if (picture) {
      cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture));
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    if (picture) {
      cairo_set_source_surface(cr, picture, 0, 0);
      cairo_paint(cr);
    }
    cairo_restore(cr);
  }

  void OnEnter() override { Track(true); }
  void OnLeave() override { Track(false); }

  void OnMotion(const GdkEventMotion& event) override {
    // After a press here the grab keeps motion coming, wherever the pointer is; a press
    // elsewhere keeps it away, so a held button never shows as a hover.
    Track(Over(event.x_root, event.y_root));
  }

  void OnButtonPress(const GdkEventButton& event) override {
    if (event.button != GDK_BUTTON_PRIMARY || event.type != GDK_BUTTON_PRESS || disabled()) return;
    held_ = true;
    inside_ = true;
    resting_ = false;
    Redraw();
  }

  void OnButtonRelease(const GdkEventButton& event) override {
    if (event.button != GDK_BUTTON_PRIMARY || !held_) return;
    held_ = false;
    inside_ = Over(event.x_root, event.y_root);
    const bool click = inside_ && !disabled();
    if (click) {
      resting_ = true;
      if (kind_ == kToggle) selected_ = selected_ != 0 ? 0 : 1;
    }
    Redraw();
    // The routine may close the window, and this unit with it: nothing may follow.
    if (click) form().Raise(id(), platform::event::pic_btn::Click);
  }

  void OnDisabledChanged() override {
    // Crossings do not reach a disabled button: start afresh once it is enabled.
    held_ = false;
    inside_ = false;
    Redraw();
  }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    using B = PicBtnUnit;
    static constexpr PropertyEntry kProperties[] = {
        PaintedInteger<B, &B::kind_>(p::Kind),
        PaintedLogical<B, &B::selected_>(p::Selected),
        UnitProperty<B, &B::ReadPicture<kNormal>, &B::WritePicture<kNormal>>(p::NormalPicture),
        UnitProperty<B, &B::ReadPicture<kHover>, &B::WritePicture<kHover>>(p::HoverPicture),
        UnitProperty<B, &B::ReadPicture<kPressed>, &B::WritePicture<kPressed>>(p::PressedPicture),
        UnitProperty<B, &B::ReadPicture<kDisabled>, &B::WritePicture<kDisabled>>(p::DisabledPicture),
        PaintedInteger<B, &B::key_>(p::TransparentColour),
    };
    return kProperties;
  }

 private:
  // A keyed copy of a slot's picture, remade when the picture or the colour changes.
  struct ShownPicture {
    cairo_surface_t* surface = nullptr;
    uint32_t generation = 0;
    uint32_t key = 0;
  };

  bool Over(double x_root, double y_root) const {
    GdkWindow* window = gtk_widget_get_window(box());
    if (window == nullptr) return false;
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    const double dx = x_root - x, dy = y_root - y;
    return dx >= 0 && dy >= 0 && dx < width() && dy < height();
  }

  void Track(bool inside) {
    const int before = ShownSlot();
    inside_ = inside;
    resting_ = false;
    if (ShownSlot() != before) Redraw();
  }

  int ShownSlot() const {
    const bool pressed = (held_ && inside_) || (kind_ == kToggle && selected_ != 0);
    if (disabled()) {
      if (pictures_[kDisabled].present()) return kDisabled;
      return pressed && pictures_[kPressed].present() ? kPressed : kNormal;
    }
    if (pressed) return pictures_[kPressed].present() ? kPressed : kNormal;
    const bool hover = inside_ && !held_ && !resting_;
    return hover && pictures_[kHover].present() ? kHover : kNormal;
  }

  cairo_surface_t* Shown(int slot) {
    DrawnPicture& picture = pictures_[slot];
    ShownPicture& shown = shown_[slot];
    const auto key = static_cast<uint32_t>(key_);
    if (shown.generation != picture.generation() || shown.key != key) {
      if (shown.surface) cairo_surface_destroy(shown.surface);
      shown.surface = KeyedOverBlack(picture.surface(), key);
      shown.generation = picture.generation();
      shown.key = key;
    }
    return shown.surface;
  }

  template <int Slot>
  TypedValue ReadPicture() {
    return pictures_[Slot].Read();
  }
  template <int Slot>
  bool WritePicture(const TypedValue& value) {
    if (!pictures_[Slot].Write(value)) return false;
    Redraw();
    return true;
  }

  int32_t kind_, selected_, key_;
  std::array<DrawnPicture, 4> pictures_;
  std::array<ShownPicture, 4> shown_;
  bool inside_ = false;         // the pointer is over the button
  bool held_ = false;           // the left button went down on it and is still down
  bool resting_ = false;        // clicked, and the pointer has not moved since
};

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::PicBtn, PicBtnUnit)

}  // namespace runtime::units
