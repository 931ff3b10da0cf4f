// SPDX-License-Identifier: MIT
// A shape box: a filled box with one outlined shape on it. Other units may lie inside it.
#include <algorithm>
#include <cmath>

#include "runtime/units/caption_text.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

namespace p = platform::property::shape_box;

// Draw casts the stored integer straight to this type, so the numbers are fixed by the property's
// values. Rectangle, Square and any number not listed here reach the default case in Path and give
// a plain rectangle.
enum class Shape : int32_t {
  Rectangle = 0,
  Square = 1,
  Ellipse = 2,
  Circle = 3,
  RoundedRectangle = 4,
  RoundedSquare = 5,
  HorizontalLine = 6,
  VerticalLine = 7,
};

// Unscoped so that the values compare directly with the integer in line_style_. A number outside
// this list still draws, as a solid line.
enum LineStyle : int32_t { kNoLine = 0, kSolid = 1, kDash = 2, kDot = 3 };

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // A corner can't take up more than half of either side, or opposite arcs would overlap.
  radius = std::min({radius, w / 2, h / 2});
  // Without a new sub-path, cairo would join the current point to the first arc with a stray line.
  // The arcs then run clockwise from the top right; cairo adds the straight edges between them,
  // and closing the path adds the top edge.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Ellipse(cairo_t* cr, double x, double y, double w, double h) {
  // A scale of zero would put the cairo context into an error state and stop all later drawing on
  // it.
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The path survives the restore but the scale does not, so a later stroke has an even width
  // instead of a stretched one.
  cairo_restore(cr);
}

class ShapeBoxUnit final : public DrawnUnit {
 public:
  ShapeBoxUnit(Form& form, const UnitTemplate& from)
      : DrawnUnit(form, from),
        back_colour_(static_cast<int32_t>(from.Integer(p::BackColour, platform::kAutomaticColour))),
        shape_(static_cast<int32_t>(from.Integer(p::Shape))),
        three_d_(static_cast<int32_t>(from.Integer(p::ThreeD))),
        line_style_(static_cast<int32_t>(from.Integer(p::LineStyle, kSolid))),
        line_width_(static_cast<int32_t>(from.Integer(p::LineWidth, 1))),
        line_colour_(static_cast<int32_t>(from.Integer(p::LineColour, platform::kAutomaticColour))),
        fill_colour_(static_cast<int32_t>(from.Integer(p::FillColour, platform::kAutomaticColour))) {}

  bool DragsWindow() const override { return true; }

  void Draw(cairo_t* cr, int width, int height) override {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    SetSourceColour(cr, static_cast<uint32_t>(back_colour_), kButtonFace);
    cairo_paint(cr);

    const bool outlined = line_style_ != kNoLine;
    // A visible outline is at least 1 wide, even if the property is 0 or less. With no outline the
    // width is 0, so the shape reaches the box's edges.
    const double line = outlined ? std::max(1, line_width_) : 0;
    const auto shape = static_cast<Shape>(shape_);
    // Lines run through the middle of the box and skip the fill and the three_d_ step.
    if (shape == Shape::HorizontalLine || shape == Shape::VerticalLine) {
      if (outlined) {
        if (shape == Shape::HorizontalLine) {
          cairo_move_to(cr, 0, height / 2.0);
          cairo_line_to(cr, width, height / 2.0);
        } else {
          cairo_move_to(cr, width / 2.0, 0);
          cairo_line_to(cr, width / 2.0, height);
        }
        Stroke(cr, line);
        cairo_new_path(cr);
      }
      cairo_restore(cr);
      return;
    }

    // Outlines lie inside the box, as a pen of that width would draw them.
    double x = line / 2, y = line / 2, w = width - line, h = height - line;
    const bool equal_sides = shape == Shape::Square || shape == Shape::Circle || shape == Shape::RoundedSquare;
    // The largest square that fits is centred. For a 100 by 60 box and a line of 2, w is 98 and h
    // is 58, so side is 58, x moves from 1 to 21 and y stays 1.
    if (equal_sides) {
      const double side = std::min(w, h);
      x += (w - side) / 2;
      y += (h - side) / 2;
      w = h = side;
    }
    Path(cr, shape, x, y, w, h);
    // An automatic fill colour means no fill, so the back colour shows through. The fill comes
    // before the outline, which would otherwise lose its inner half.
    if (static_cast<uint32_t>(fill_colour_) != platform::kAutomaticColour) {
      SetSourceColour(cr, static_cast<uint32_t>(fill_colour_), kButtonFace);
      cairo_fill_preserve(cr);
    }
    if (outlined) {
      if (three_d_ != 0) {
        // A light copy below and right of the outline gives the etched look.
        cairo_save(cr);
        cairo_translate(cr, 1, 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, line);
        cairo_stroke_preserve(cr);
        cairo_restore(cr);
      }
      Stroke(cr, line);
    }
    // Stroke and the fill keep the path, and cairo_restore doesn't drop it, so it is cleared here
    // for whoever draws next.
    cairo_new_path(cr);
    cairo_restore(cr);
  }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    using S = ShapeBoxUnit;
    // Static, so the returned span stays valid after the call.
    static constexpr PropertyEntry kProperties[] = {
        PaintedInteger<S, &S::back_colour_>(p::BackColour),
        PaintedInteger<S, &S::shape_>(p::Shape),
        PaintedInteger<S, &S::three_d_>(p::ThreeD),
        PaintedInteger<S, &S::line_style_>(p::LineStyle),
        PaintedInteger<S, &S::line_width_>(p::LineWidth),
        PaintedInteger<S, &S::line_colour_>(p::LineColour),
        PaintedInteger<S, &S::fill_colour_>(p::FillColour),
    };
    return kProperties;
  }

 private:
  static void Path(cairo_t* cr, Shape shape, double x, double y, double w, double h) {
    switch (shape) {
      case Shape::Ellipse:
      case Shape::Circle:
        Ellipse(cr, x, y, w, h);
        break;
      case Shape::RoundedRectangle:
      case Shape::RoundedSquare:
        // The radius is a quarter of the shorter side: 10 for an 80 by 40 shape.
        RoundedRectangle(cr, x, y, w, h, std::min(w, h) / 4);
        break;
      default:
        cairo_rectangle(cr, x, y, w, h);
        break;
    }
  }

  void Stroke(cairo_t* cr, double line) {
    SetSourceColour(cr, static_cast<uint32_t>(line_colour_), kBlack);
    cairo_set_line_width(cr, line);
    // Dash lengths grow with the line: a width of 3 gives 12 on and 6 off, while dots are 3 on and
    // 3 off.
    if (line_style_ == kDash) {
      const double dashes[] = {4 * line, 2 * line};
      cairo_set_dash(cr, dashes, 2, 0);
    } else if (line_style_ == kDot) {
      const double dots[] = {line, line};
      cairo_set_dash(cr, dots, 2, 0);
    } else {
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_stroke_preserve(cr);
  }

  int32_t back_colour_, shape_, three_d_, line_style_, line_width_, line_colour_, fill_colour_;
};

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::ShapeBox, ShapeBoxUnit)

}  // namespace runtime::units
