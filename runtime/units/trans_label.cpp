// SPDX-License-Identifier: MIT
// A transparent label: only its caption is painted, the window shows through everywhere else.
#include "runtime/units/caption_text.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

namespace p = platform::property::trans_label;
using platform::TypedValue;

class TransLabelUnit final : public DrawnUnit, public ShowsCaption {
 public:
  TransLabelUnit(Form& form, const UnitTemplate& from)
      : DrawnUnit(form, from),
        effect_(static_cast<int32_t>(from.Integer(p::TextEffect))),
        text_colour_(static_cast<int32_t>(from.Integer(p::TextColour, platform::kAutomaticColour))),
        horizontal_(static_cast<int32_t>(from.Integer(p::HorizontalAlign))),
        wrap_(from.Integer(p::WordWrap) != 0 ? 1 : 0),
        vertical_(static_cast<int32_t>(from.Integer(p::VerticalAlign))) {
    caption_.SetText(from.Text(p::Caption));
    caption_.SetFont(from.FontSetting(p::Font));
  }

  const CaptionText& caption() const override { return caption_; }

  void Draw(cairo_t* cr, int width, int height) override {
    CaptionText::Style style;
    style.colour = static_cast<uint32_t>(text_colour_);
    style.automatic = kBlack;
    style.effect = effect_;
    style.horizontal = horizontal_;
    style.vertical = vertical_;
    style.wrap = wrap_ != 0;
    caption_.Draw(cr, box(), GdkRectangle{0, 0, width, height}, style);
  }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    using T = TransLabelUnit;
    static constexpr PropertyEntry kProperties[] = {
        UnitProperty<T, &T::ReadCaption, &T::WriteCaption>(p::Caption),
        PaintedInteger<T, &T::effect_>(p::TextEffect),
        PaintedInteger<T, &T::text_colour_>(p::TextColour),
        PaintedInteger<T, &T::horizontal_>(p::HorizontalAlign),
        PaintedLogical<T, &T::wrap_>(p::WordWrap),
        PaintedInteger<T, &T::vertical_>(p::VerticalAlign),
    };
    return kProperties;
  }

 private:
  TypedValue ReadCaption() { return NewTextValue(caption_.text()); }
  bool WriteCaption(const TypedValue& value) {
    auto text = TextOf(value);
    if (!text) return false;
    if (caption_.SetText(*text)) Redraw();
    return true;
  }

  int32_t effect_, text_colour_, horizontal_, wrap_, vertical_;
  CaptionText caption_;
};

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::TransLabel, TransLabelUnit)

}  // namespace runtime::units
