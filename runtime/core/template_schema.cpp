// SPDX-License-Identifier: MIT
#include "runtime/core/template_schema.h"

#include <array>

#include "platform/Properties.h"

namespace runtime {
namespace {

using platform::TypeCode;
using K = SettingKind;
namespace p = platform::property;

// Describes, for each unit type, which settings the template may contain, the property number each
// is stored under and how its JSON value is read. ParseUnit is handed a type's schema and asks it
// for every setting name it meets; a name not found stops the load, so a new setting needs a row
// here before a template can use it. The kind chooses the branch in ParseSetting. The tables are
// constants of static storage, so pointers returned by the lookups stay valid throughout the
// program. N gives the number of a property, as used for the keys of UnitTemplate::settings.
constexpr int32_t N(platform::Property property) { return static_cast<int32_t>(property); }

// Looked up for the window's own settings. On/off entries are Integer as well, since ParseInteger
// turns true into 1 and false into 0. The icon is a picture file of its own, separate from the
// program icon in resources.json.
constexpr SettingSpec kWindow[] = {
    {"title", N(p::window::Title), K::Text},
    {"borderStyle", N(p::window::BorderStyle), K::Integer},
    {"colour", N(p::window::Colour), K::Integer},
    {"picture", N(p::window::Picture), K::Picture},
    {"pictureMode", N(p::window::PictureMode), K::Integer},
    {"sound", N(p::window::Sound), K::Text},
    {"soundPlayMode", N(p::window::SoundPlayMode), K::Integer},
    {"controlBox", N(p::window::ControlBox), K::Integer},
    {"maximiseBox", N(p::window::MaximiseBox), K::Integer},
    {"minimiseBox", N(p::window::MinimiseBox), K::Integer},
    {"state", N(p::window::State), K::Integer},
    {"movable", N(p::window::Movable), K::Integer},
    {"icon", N(p::window::Icon), K::Picture},
    {"enterMovesFocus", N(p::window::EnterMovesFocus), K::Integer},
    {"escCloses", N(p::window::EscCloses), K::Integer},
    {"f1OpensHelp", N(p::window::F1OpensHelp), K::Integer},
    {"helpFile", N(p::window::HelpFile), K::Text},
    {"helpContext", N(p::window::HelpContext), K::Integer},
    {"taskbarButton", N(p::window::TaskbarButton), K::Integer},
    {"dragByClientArea", N(p::window::DragByClientArea), K::Integer},
    {"shape", N(p::window::Shape), K::Integer},
    {"alwaysOnTop", N(p::window::AlwaysOnTop), K::Integer},
    {"windowClass", N(p::window::WindowClass), K::Text},
};

// Each picture is optional, but a name that is given must match one of the program's files or
// ParsePicture fails the load.
constexpr SettingSpec kPicBtn[] = {
    {"kind", N(p::pic_btn::Kind), K::Integer},
    {"selected", N(p::pic_btn::Selected), K::Integer},
    {"normalPicture", N(p::pic_btn::NormalPicture), K::Picture},
    {"hoverPicture", N(p::pic_btn::HoverPicture), K::Picture},
    {"pressedPicture", N(p::pic_btn::PressedPicture), K::Picture},
    {"disabledPicture", N(p::pic_btn::DisabledPicture), K::Picture},
    {"transparentColour", N(p::pic_btn::TransparentColour), K::Integer},
};

// Both lists take texts only, itemData included: ["1", "2"] is accepted, while [1, 2] is refused
// by ParseText. Their lengths are not compared while parsing.
constexpr SettingSpec kComboBox[] = {
    {"style", N(p::combo_box::Style), K::Integer},
    {"content", N(p::combo_box::Content), K::Text},
    {"maxLength", N(p::combo_box::MaxLength), K::Integer},
    {"sorted", N(p::combo_box::Sorted), K::Integer},
    {"extraItemHeight", N(p::combo_box::ExtraItemHeight), K::Integer},
    {"textColour", N(p::combo_box::TextColour), K::Integer},
    {"backColour", N(p::combo_box::BackColour), K::Integer},
    {"font", N(p::combo_box::Font), K::Font},
    {"selection", N(p::combo_box::Selection), K::Integer},
    {"items", N(p::combo_box::Items), K::TextList},
    {"itemData", N(p::combo_box::ItemData), K::TextList},
};

// There is no backColour or backPicture row, so a template that gives one to a TransLabel is
// refused, though a Label takes both.
constexpr SettingSpec kTransLabel[] = {
    {"caption", N(p::trans_label::Caption), K::Text},
    {"textEffect", N(p::trans_label::TextEffect), K::Integer},
    {"font", N(p::trans_label::Font), K::Font},
    {"textColour", N(p::trans_label::TextColour), K::Integer},
    {"horizontalAlign", N(p::trans_label::HorizontalAlign), K::Integer},
    {"wordWrap", N(p::trans_label::WordWrap), K::Integer},
    {"verticalAlign", N(p::trans_label::VerticalAlign), K::Integer},
};

constexpr SettingSpec kLabel[] = {
    {"caption", N(p::label::Caption), K::Text},
    {"textEffect", N(p::label::TextEffect), K::Integer},
    {"borderStyle", N(p::label::BorderStyle), K::Integer},
    {"font", N(p::label::Font), K::Font},
    {"textColour", N(p::label::TextColour), K::Integer},
    {"backColour", N(p::label::BackColour), K::Integer},
    {"backPicture", N(p::label::BackPicture), K::Picture},
    {"backPictureMode", N(p::label::BackPictureMode), K::Integer},
    {"gradient", N(p::label::Gradient), K::Integer},
    {"horizontalAlign", N(p::label::HorizontalAlign), K::Integer},
    {"wordWrap", N(p::label::WordWrap), K::Integer},
    {"verticalAlign", N(p::label::VerticalAlign), K::Integer},
};

// All rows are integers, so a colour can be written as a number or as hex text such as "0xff",
// which gives 255.
constexpr SettingSpec kShapeBox[] = {
    {"backColour", N(p::shape_box::BackColour), K::Integer},
    {"shape", N(p::shape_box::Shape), K::Integer},
    {"threeD", N(p::shape_box::ThreeD), K::Integer},
    {"lineStyle", N(p::shape_box::LineStyle), K::Integer},
    {"lineWidth", N(p::shape_box::LineWidth), K::Integer},
    {"lineColour", N(p::shape_box::LineColour), K::Integer},
    {"fillColour", N(p::shape_box::FillColour), K::Integer},
};

// Content is one text, line breaks included, even when multiLine is set; a JSON list is refused.
constexpr SettingSpec kEditBox[] = {
    {"content", N(p::edit_box::Content), K::Text},
    {"borderStyle", N(p::edit_box::BorderStyle), K::Integer},
    {"textColour", N(p::edit_box::TextColour), K::Integer},
    {"backColour", N(p::edit_box::BackColour), K::Integer},
    {"multiLine", N(p::edit_box::MultiLine), K::Integer},
    {"scrollBars", N(p::edit_box::ScrollBars), K::Integer},
    {"maxLength", N(p::edit_box::MaxLength), K::Integer},
    {"inputMode", N(p::edit_box::InputMode), K::Integer},
};

// Names are compared exactly, capitals included: here it is BackColor, while backColour, as used
// by EditBox, is not found.
constexpr SettingSpec kRichEdit[] = {
    {"ContextType", N(p::rich_edit::ContextType), K::Integer},
    {"context", N(p::rich_edit::Context), K::Text},
    {"border", N(p::rich_edit::Border), K::Integer},
    {"BackColor", N(p::rich_edit::BackColor), K::Integer},
    {"AllowMultiLines", N(p::rich_edit::AllowMultiLines), K::Integer},
    {"AutoNextLine", N(p::rich_edit::AutoNextLine), K::Integer},
    {"ReadOnly", N(p::rich_edit::ReadOnly), K::Integer},
    {"HideSel", N(p::rich_edit::HideSel), K::Integer},
    {"MaxAllowLength", N(p::rich_edit::MaxAllowLength), K::Integer},
    {"SelStart", N(p::rich_edit::SelStart), K::Integer},
    {"SelLength", N(p::rich_edit::SelLength), K::Integer},
};

// As a Text, the url may start with the {data}/ prefix and then points into the program's data
// folder.
constexpr SettingSpec kHtmlViewer[] = {
    {"FontSize", N(p::html_viewer::FontSize), K::Integer},
    {"Offline", N(p::html_viewer::Offline), K::Integer},
    {"Silent", N(p::html_viewer::Silent), K::Integer},
    {"url", N(p::html_viewer::Url), K::Text},
};

// The filter is one text, not a list, and reaches the setting unsplit.
constexpr SettingSpec kCommonDlg[] = {
    {"kind", N(p::common_dlg::Kind), K::Integer},
    {"title", N(p::common_dlg::Title), K::Text},
    {"fileName", N(p::common_dlg::FileName), K::Text},
    {"filter", N(p::common_dlg::Filter), K::Text},
    {"filterIndex", N(p::common_dlg::FilterIndex), K::Integer},
    {"initialDirectory", N(p::common_dlg::InitialDirectory), K::Text},
    {"defaultExtension", N(p::common_dlg::DefaultExtension), K::Text},
    {"promptToCreate", N(p::common_dlg::PromptToCreate), K::Integer},
    {"fileMustExist", N(p::common_dlg::FileMustExist), K::Integer},
    {"confirmOverwrite", N(p::common_dlg::ConfirmOverwrite), K::Integer},
    {"pathMustExist", N(p::common_dlg::PathMustExist), K::Integer},
    {"keepCurrentDirectory", N(p::common_dlg::KeepCurrentDirectory), K::Integer},
};

constexpr SettingSpec kTimer[] = {
    {"interval", N(p::timer::Interval), K::Integer},
};

// Parsing checks only that the picture file exists and keeps its bytes undecoded.
constexpr SettingSpec kPicBox[] = {
    {"borderStyle", N(p::pic_box::BorderStyle), K::Integer},
    {"backColour", N(p::pic_box::BackColour), K::Integer},
    {"picture", N(p::pic_box::Picture), K::Picture},
    {"displayMode", N(p::pic_box::DisplayMode), K::Integer},
    {"animate", N(p::pic_box::Animate), K::Integer},
};

// Names and codes must be unique, because both searches stop at the first match. The window row
// has to stay: ParseWindow relies on SchemaByCode finding it.
constexpr TypeSchema kSchemas[] = {
    {"window", TypeCode::Window, true, kWindow},
    {"PicBtn", TypeCode::PicBtn, false, kPicBtn},
    {"ComboBox", TypeCode::ComboBox, false, kComboBox},
    {"TransLabel", TypeCode::TransLabel, false, kTransLabel},
    {"Label", TypeCode::Label, false, kLabel},
    {"ShapeBox", TypeCode::ShapeBox, true, kShapeBox},
    {"EditBox", TypeCode::EditBox, false, kEditBox},
    {"RichEdit", TypeCode::RichEdit, false, kRichEdit},
    {"HtmlViewer", TypeCode::HtmlViewer, false, kHtmlViewer},
    {"CommonDlg", TypeCode::CommonDlg, false, kCommonDlg},
    {"Timer", TypeCode::Timer, false, kTimer},
    {"PicBox", TypeCode::PicBox, true, kPicBox},
};

}  // namespace

// Null means the type has no such setting; ParseUnit reports it with the setting and type names.
const SettingSpec* TypeSchema::Find(std::string_view setting) const {
  for (const auto& spec : settings) {
    if (spec.name == setting) return &spec;
  }
  return nullptr;
}

// The match is exact, so "label" does not find Label. The result may be the window schema, which
// ParseWindow turns down for units.
const TypeSchema* SchemaByName(std::string_view name) {
  for (const auto& schema : kSchemas) {
    if (schema.name == name) return &schema;
  }
  return nullptr;
}

// ParseWindow uses this for the window itself, whose JSON object needs no type key.
const TypeSchema* SchemaByCode(TypeCode code) {
  for (const auto& schema : kSchemas) {
    if (schema.code == code) return &schema;
  }
  return nullptr;
}

}  // namespace runtime
