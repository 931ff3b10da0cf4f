// SPDX-License-Identifier: MIT
// A label: a filled box, a frame, a background picture and a caption. The news ticker is one,
// its caption, left and width rewritten many times a second, so painting stays cheap.
#include <algorithm>

#include "runtime/units/caption_text.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

namespace p = platform::property::label;
using platform::TypedValue;

// Draws a box with a caption and lets a program read and change its look while it is shown. The
// constructor copies the template's values into fields and the property table reaches the same
// fields, so Draw paints whatever was written last. Draw layers the parts in a fixed order:
// background or gradient, picture, edge, caption, each over the one before. The gradient's second
// colour is the fill moved halfway to white, so a channel of 0 becomes 0.5 and one of 0.5 becomes
// 0.75.
GdkRGBA Lighter(const GdkRGBA& colour) {
  return {(colour.red + 1) / 2, (colour.green + 1) / 2, (colour.blue + 1) / 2, 1.0};
}

class LabelUnit final : public DrawnUnit, public ShowsCaption {
 public:
  LabelUnit(Form& form, const UnitTemplate& from)
      : DrawnUnit(form, from),
        effect_(static_cast<int32_t>(from.Integer(p::TextEffect))),
        border_(static_cast<int32_t>(from.Integer(p::BorderStyle))),
        text_colour_(static_cast<int32_t>(from.Integer(p::TextColour, platform::kAutomaticColour))),
        back_colour_(static_cast<int32_t>(from.Integer(p::BackColour, platform::kAutomaticColour))),
        picture_mode_(static_cast<int32_t>(from.Integer(p::BackPictureMode))),
        gradient_(static_cast<int32_t>(from.Integer(p::Gradient))),
        horizontal_(static_cast<int32_t>(from.Integer(p::HorizontalAlign))),
        wrap_(from.Integer(p::WordWrap) != 0 ? 1 : 0),
        vertical_(static_cast<int32_t>(from.Integer(p::VerticalAlign))) {
    caption_.SetText(from.Text(p::Caption));
    caption_.SetFont(from.FontSetting(p::Font));
    picture_.Load(from.Picture(p::BackPicture));
  }

  bool DragsWindow() const override { return true; }
  const CaptionText& caption() const override { return caption_; }

  void Draw(cairo_t* cr, int width, int height) override {
    const GdkRectangle all{0, 0, width, height};
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    // cairo_paint fills everything inside the current clip, so without this one the background
    // would spread past the label's box.
    cairo_clip(cr);
    PaintBackground(cr, all);

    const Edge edge = EdgeOf(border_);
    const int inset = EdgeWidth(edge);
    // The picture and the caption stay inside the edge. The clamp covers a box narrower than its
    // two edges: with an inset of 2, a width of 3 gives max(0, 3 - 4) = 0 rather than a negative
    // size.
    const GdkRectangle inner{inset, inset, std::max(0, width - 2 * inset), std::max(0, height - 2 * inset)};
    PaintPicture(cr, inner);
    DrawEdge(cr, all, edge);

    CaptionText::Style style;
    style.colour = static_cast<uint32_t>(text_colour_);
    style.automatic = kBlack;
    style.effect = effect_;
    style.horizontal = horizontal_;
    style.vertical = vertical_;
    style.wrap = wrap_ != 0;
    caption_.Draw(cr, box(), inner, style);
    cairo_restore(cr);
  }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    using L = LabelUnit;
    static constexpr PropertyEntry kProperties[] = {
        UnitProperty<L, &L::ReadCaption, &L::WriteCaption>(p::Caption),
        PaintedInteger<L, &L::effect_>(p::TextEffect),
        PaintedInteger<L, &L::border_>(p::BorderStyle),
        PaintedInteger<L, &L::text_colour_>(p::TextColour),
        PaintedInteger<L, &L::back_colour_>(p::BackColour),
        UnitProperty<L, &L::ReadPicture, &L::WritePicture>(p::BackPicture),
        PaintedInteger<L, &L::picture_mode_>(p::BackPictureMode),
        PaintedInteger<L, &L::gradient_>(p::Gradient),
        PaintedInteger<L, &L::horizontal_>(p::HorizontalAlign),
        PaintedLogical<L, &L::wrap_>(p::WordWrap),
        PaintedInteger<L, &L::vertical_>(p::VerticalAlign),
    };
    return kProperties;
  }

 private:
  // A number outside 1 to 3 means no edge, so a stray value written by the program still draws.
  static Edge EdgeOf(int32_t style) {
    switch (style) {
      case 1: return Edge::Sunken;
      case 2: return Edge::Raised;
      case 3: return Edge::Single;
      default: return Edge::None;
    }
  }

  void PaintBackground(cairo_t* cr, const GdkRectangle& all) {
    const GdkRGBA colour = ToRgba(static_cast<uint32_t>(back_colour_), kButtonFace);
    // A number above 0 turns the gradient on and its parity picks the direction: 1 or 3 puts the
    // lighter colour at the top, 2 or 4 at the bottom. A height of 0 falls through to the plain
    // fill.
    if (gradient_ > 0 && all.height > 0) {
      const GdkRGBA light = Lighter(colour);
      const bool light_on_top = gradient_ % 2 == 1;
      const GdkRGBA& top = light_on_top ? light : colour;
      const GdkRGBA& bottom = light_on_top ? colour : light;
      cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, 0, all.height);
      cairo_pattern_add_color_stop_rgb(pattern, 0, top.red, top.green, top.blue);
      cairo_pattern_add_color_stop_rgb(pattern, 1, bottom.red, bottom.green, bottom.blue);
      cairo_set_source(cr, pattern);
      cairo_paint(cr);
      cairo_pattern_destroy(pattern);
      return;
    }
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_paint(cr);
  }

  void PaintPicture(cairo_t* cr, const GdkRectangle& inner) {
    cairo_surface_t* surface = picture_.surface();
    if (surface == nullptr || inner.width <= 0 || inner.height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, inner.x, inner.y, inner.width, inner.height);
    cairo_clip(cr);
    cairo_translate(cr, inner.x, inner.y);
    // Mode 2 scales each axis by itself, so proportions may change: a 50 by 50 picture in an inner
    // area of 200 by 100 is scaled by 4 and by 2. Mode 1 repeats the picture, and another value
    // shows it once at its own size from the top left corner.
    if (picture_mode_ == 2) {
      cairo_scale(cr, static_cast<double>(inner.width) / picture_.width(),
                  static_cast<double>(inner.height) / picture_.height());
    }
    // The source is fixed to the transformation in force at this call, so it has to come after the
    // translate and the scale. The extend calls below act on the current source and so have to
    // come after it.
    cairo_set_source_surface(cr, surface, 0, 0);
    if (picture_mode_ == 1) cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    // Stretched, the edge pixels keep the picture's colour instead of fading out.
    if (picture_mode_ == 2) cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  TypedValue ReadCaption() { return NewTextValue(caption_.text()); }
  bool WriteCaption(const TypedValue& value) {
    auto text = TextOf(value);
    if (!text) return false;
    // A repaint is asked for only when SetText reports true, yet the write succeeds either way.
    if (caption_.SetText(*text)) Redraw();
    return true;
  }
  TypedValue ReadPicture() { return picture_.Read(); }
  bool WritePicture(const TypedValue& value) {
    if (!picture_.Write(value)) return false;
    Redraw();
    return true;
  }

  int32_t effect_, border_, text_colour_, back_colour_, picture_mode_, gradient_;
  int32_t horizontal_, wrap_, vertical_;
  CaptionText caption_;
  DrawnPicture picture_;
};

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::Label, LabelUnit)

}  // namespace runtime::units
