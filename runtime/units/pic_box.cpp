// SPDX-License-Identifier: MIT
// A picture box: a filled, framed box showing one picture. Other units may lie inside it.
#include <algorithm>

#include "runtime/units/caption_text.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

namespace p = platform::property::pic_box;
using platform::TypedValue;

// Paints a filled box with one picture and an optional edge, and lets the program change them
// through its property table. Draw fills the box, PaintPicture places the picture inside the edge,
// and the edge goes on last. The display mode decides place and scale: own size from the top left
// corner, stretched to the area, or centred and shrunk only if too large; another number acts as
// own size.
enum DisplayMode : int32_t { kOwnSize = 0, kStretched = 1, kCentred = 2 };

class PicBoxUnit final : public DrawnUnit {
 public:
  PicBoxUnit(Form& form, const UnitTemplate& from)
      : DrawnUnit(form, from),
        border_(static_cast<int32_t>(from.Integer(p::BorderStyle))),
        back_colour_(static_cast<int32_t>(from.Integer(p::BackColour, platform::kAutomaticColour))),
        mode_(static_cast<int32_t>(from.Integer(p::DisplayMode))),
        animate_(from.Integer(p::Animate) != 0 ? 1 : 0) {
    picture_.Load(from.Picture(p::Picture));
  }

  bool DragsWindow() const override { return true; }

  void Draw(cairo_t* cr, int width, int height) override {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    SetSourceColour(cr, static_cast<uint32_t>(back_colour_), kButtonFace);
    cairo_paint(cr);

    // The numbers differ from the label's: 1 is the single line and 2 the sunken edge, and another
    // value means no edge.
    const Edge edge = border_ == 1 ? Edge::Single : border_ == 2 ? Edge::Sunken : Edge::None;
    const int inset = EdgeWidth(edge);
    const GdkRectangle inner{inset, inset, std::max(0, width - 2 * inset), std::max(0, height - 2 * inset)};
    PaintPicture(cr, inner);
    DrawEdge(cr, GdkRectangle{0, 0, width, height}, edge);
    cairo_restore(cr);
  }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    using B = PicBoxUnit;
    static constexpr PropertyEntry kProperties[] = {
        PaintedInteger<B, &B::border_>(p::BorderStyle),
        PaintedInteger<B, &B::back_colour_>(p::BackColour),
        UnitProperty<B, &B::ReadPicture, &B::WritePicture>(p::Picture),
        PaintedInteger<B, &B::mode_>(p::DisplayMode),
        // Still pictures only: kept for the program to read back.
        PaintedLogical<B, &B::animate_>(p::Animate),
    };
    return kProperties;
  }

 private:
  void PaintPicture(cairo_t* cr, const GdkRectangle& inner) {
    cairo_surface_t* surface = picture_.surface();
    if (surface == nullptr || inner.width <= 0 || inner.height <= 0) return;
    // Held as double so that the divisions below keep their fractions; two ints would turn 100 /
    // 200 into 0.
    const double pw = picture_.width(), ph = picture_.height();
    double x = inner.x, y = inner.y, sx = 1, sy = 1;
    if (mode_ == kStretched) {
      sx = inner.width / pw;
      sy = inner.height / ph;
    } else if (mode_ == kCentred) {
      // The 1.0 keeps small pictures from being enlarged. A 200 by 50 picture in a 100 by 100 area
      // gives min(1, 0.5, 2) = 0.5, so it is drawn 100 by 25 and moved down by (100 - 25) / 2 =
      // 37.5.
      const double scale = std::min({1.0, inner.width / pw, inner.height / ph});
      sx = sy = scale;
      x += (inner.width - pw * scale) / 2;
      y += (inner.height - ph * scale) / 2;
    }
    cairo_save(cr);
    cairo_rectangle(cr, inner.x, inner.y, inner.width, inner.height);
    cairo_clip(cr);
    // A second clip, down to the picture's own rectangle: with the pad extend set below,
    // cairo_paint would otherwise smear the edge pixels over the rest of the area.
    cairo_rectangle(cr, x, y, pw * sx, ph * sy);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, surface, 0, 0);
    // A scaled picture's edge pixels keep its own colour instead of fading out.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  TypedValue ReadPicture() { return picture_.Read(); }
  bool WritePicture(const TypedValue& value) {
    if (!picture_.Write(value)) return false;
    Redraw();
    return true;
  }

  int32_t border_, back_colour_, mode_, animate_;
  DrawnPicture picture_;
};

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::PicBox, PicBoxUnit)

}  // namespace runtime::units
