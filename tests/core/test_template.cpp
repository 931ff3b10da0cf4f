// SPDX-License-Identifier: MIT
// The shipped window template, constant pool and resources, as the runtime loads them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/Constants.h"
#include "platform/Ids.h"
#include "platform/Properties.h"
#include "runtime/core/constant_pool.h"
#include "runtime/core/gbk.h"
#include "runtime/core/template_parse.h"
#include "runtime/core/template_validate.h"
#include "runtime/image/picture.h"

namespace {

using platform::TypeCode;
using platform::UnitId;
namespace p = platform::property;

// Parses the embedded program files and compares the result with tables written out here: units,
// settings, menu, event bindings, constants, pictures, icon and version fields. Every test but the
// last goes through Load, which parses, validates against the routine names below and hands the
// program to the test, where the start window and its units are looked up by id. Pointers and
// references taken from that lookup point into the program, so the local program must outlive
// them. Template texts are GBK while this source is UTF-8, so Chinese expectations pass through
// Gbk before they are compared.
const char* const kRoutineNames[] = {
    "OnMainWindowCreated", "OnMainWindowDestroying", "OnColourSelected",  "OnBackHomeClicked",
    "HookWebPane2",        "OnWebDirectoryClicked",  "OnFontSizeSelected", "SaveNote",
    "OnOpenNoteClicked",   "OnNewNoteClicked",       "OnMinimizeClicked", "OnCloseClicked",
    "HookWebPane1",        "OnWebPane1RightButtonDown", "OnTickerTimer",
};

// Stands in for every real routine. It only has to be a non-null function of the right signature,
// since no test here fires an event.
platform::TypedValue Nothing(int32_t, const platform::TypedValue*) { return {}; }

// Pairs each name with the same stub, so a later non-null thunk shows that a name was resolved,
// not which function it was resolved to.
std::vector<platform::RoutineEntry> Routines() {
  std::vector<platform::RoutineEntry> routines;
  for (const char* name : kRoutineNames) routines.push_back({name, Nothing});
  return routines;
}

// Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value, which a
// function returning a program cannot do.
runtime::ProgramTemplate Load() {
  auto files = runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
  auto program = runtime::ParseProgram(files, "file:///data");
  // The conditional reads error() only when the parse failed, as the message operand must not ask
  // a successful result for its error.
  EXPECT_TRUE(program.ok()) << (program.ok() ? "" : program.error().message);
  auto routines = Routines();
  // The routines enter here and not in ParseProgram, so a binding whose routine name is missing
  // from kRoutineNames shows up at this step.
  auto valid = runtime::Validate(program.value(), routines);
  EXPECT_TRUE(valid.ok()) << (valid.ok() ? "" : valid.error().message);
  return program.release();
}

std::string Gbk(const char* utf8) { return runtime::Utf8ToGbk(utf8); }

// One expected unit. The flags map to fields of other names: shown to visible, tab to tabStop, and
// hand to a pointer value of 32649 when true or 0 when false.
struct UnitRow {
  const char* name;
  TypeCode type;
  UnitId id;
  int left, top, width, height;
  bool shown, tab, hand;
};

// Template order, which is also stacking order (first on top).
const UnitRow kUnits[] = {
    {"组合框2", TypeCode::ComboBox, UnitId::组合框2, 584, 205, 48, 20, true, true, false},
    {"颜色", TypeCode::TransLabel, UnitId::颜色, 539, 205, 40, 25, true, false, false},
    {"返回首页", TypeCode::PicBtn, UnitId::返回首页, 539, 40, 96, 40, false, false, true},
    {"超文本浏览框2", TypeCode::HtmlViewer, UnitId::超文本浏览框2, 281, 32, 256, 336, true, true, false},
    {"官方网址", TypeCode::PicBtn, UnitId::官方网址, 539, 328, 96, 40, true, false, true},
    {"大小", TypeCode::TransLabel, UnitId::大小, 539, 180, 40, 25, true, false, false},
    {"网址导航", TypeCode::PicBtn, UnitId::网址导航, 584, 272, 48, 48, true, false, true},
    {"组合框1", TypeCode::ComboBox, UnitId::组合框1, 584, 180, 48, 20, true, true, false},
    {"保存笔记", TypeCode::PicBtn, UnitId::保存笔记, 539, 130, 96, 40, true, false, true},
    {"通用对话框2", TypeCode::CommonDlg, UnitId::通用对话框2, 136, 0, 26, 26, false, false, false},
    {"通用对话框1", TypeCode::CommonDlg, UnitId::通用对话框1, 176, 0, 26, 26, false, false, false},
    {"打开笔记", TypeCode::PicBtn, UnitId::打开笔记, 539, 85, 96, 40, true, false, true},
    {"新建笔记", TypeCode::PicBtn, UnitId::新建笔记, 539, 40, 96, 40, true, false, true},
    {"图形按钮2", TypeCode::PicBtn, UnitId::图形按钮2, 579, 0, 28, 28, true, false, false},
    {"图形按钮1", TypeCode::PicBtn, UnitId::图形按钮1, 607, 0, 28, 28, true, false, false},
    {"超文本浏览框1", TypeCode::HtmlViewer, UnitId::超文本浏览框1, 5, 32, 299, 336, true, true, false},
    {"控制时钟", TypeCode::Timer, UnitId::控制时钟, 840, 56, 38, 35, false, false, false},
    {"标签1", TypeCode::Label, UnitId::标签1, 752, 88, 64, 24, false, false, false},
    {"编辑框1", TypeCode::EditBox, UnitId::编辑框1, 816, 96, 281, 16, false, true, false},
    {"背景条", TypeCode::ShapeBox, UnitId::背景条, 7, 376, 625, 16, true, false, false},
    {"滚动条", TypeCode::Label, UnitId::滚动条, 3, 1, 24, 14, true, false, false},
    {"透明标签1", TypeCode::TransLabel, UnitId::透明标签1, 5, 5, 75, 27, true, false, false},
    {"超级编辑框1", TypeCode::RichEdit, UnitId::超级编辑框1, 5, 32, 531, 336, true, true, false},
    {"网络连接图1", TypeCode::PicBtn, UnitId::网络连接图1, 5, 32, 531, 336, false, false, false},
    {"网络连接图2", TypeCode::PicBox, UnitId::网络连接图2, 400, 272, 80, 80, false, false, false},
};

// Compares by index, so two units swapped in the template fail even when each is right in itself.
// The order matters where units overlap: 返回首页 and 新建笔记 both cover 539, 40, 96, 40, and the hidden
// 返回首页 comes first and so lies on top once it is shown.
TEST(ShippedTemplate, UnitsInTemplateOrder) {
  auto program = Load();
  const auto* window = program.FindWindow(platform::WindowId::Start);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->self.id, UnitId::Window);
  // An ASSERT, since the loop below indexes window->units by the table's length and would read
  // past the end of a shorter list.
  ASSERT_EQ(window->units.size(), std::size(kUnits));
  for (size_t i = 0; i < std::size(kUnits); ++i) {
    const auto& row = kUnits[i];
    const auto& unit = window->units[i];
    // All rows share the same expectation lines, so the trace is what tells which unit failed.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(unit.name, Gbk(row.name));
    EXPECT_EQ(unit.type, row.type);
    EXPECT_EQ(unit.id, row.id);
    EXPECT_EQ(std::tie(unit.left, unit.top, unit.width, unit.height),
              std::tie(row.left, row.top, row.width, row.height));
    EXPECT_EQ(unit.visible, row.shown);
    EXPECT_EQ(unit.tabStop, row.tab);
    EXPECT_EQ(unit.pointer, row.hand ? 32649 : 0);
    EXPECT_FALSE(unit.disabled);
    EXPECT_TRUE(unit.tag.empty());
    // Just one unit sits inside another: 滚动条 has 背景条 as its parent, and the rest expect None. A
    // second nested unit would need a column in the table.
    EXPECT_EQ(unit.parent, row.id == UnitId::滚动条 ? UnitId::背景条 : UnitId::None);
  }
}

TEST(ShippedTemplate, WindowSettings) {
  auto program = Load();
  const auto& self = program.FindWindow(platform::WindowId::Start)->self;
  EXPECT_EQ(std::tie(self.left, self.top, self.width, self.height), std::make_tuple(50, 50, 640, 400));
  EXPECT_TRUE(self.visible);
  EXPECT_EQ(self.Text(p::window::Title), "Corvalen");
  // The values are 64-bit because 0xff000000 is 4278190080, above the signed 32-bit limit of
  // 2147483647; in an int32_t it would turn negative.
  const std::pair<platform::Property, int64_t> settings[] = {
      {p::window::BorderStyle, 0}, {p::window::Colour, 0xff000000}, {p::window::PictureMode, 1},
      {p::window::ControlBox, 1},  {p::window::MaximiseBox, 0},     {p::window::MinimiseBox, 1},
      {p::window::State, 1},       {p::window::Movable, 1},         {p::window::EnterMovesFocus, 0},
      {p::window::EscCloses, 1},   {p::window::F1OpensHelp, 0},     {p::window::TaskbarButton, 1},
      {p::window::DragByClientArea, 1}, {p::window::Shape, 0},      {p::window::AlwaysOnTop, 0},
  };
  for (const auto& [property, value] : settings) {
    // No row expects -1, so the -1 passed here cannot be mistaken for a setting whose right value
    // is 0. The property number is printed because the rows share this line.
    EXPECT_EQ(self.Integer(property, -1), value) << static_cast<int>(property);
  }
  EXPECT_EQ(program.iconName, "DEFAULT_ICON");
}

TEST(ShippedTemplate, TypeSettings) {
  auto program = Load();
  const auto* window = program.FindWindow(platform::WindowId::Start);
  const auto& sizes = *window->Find(UnitId::组合框1);
  // These thirteen texts, in this order, are also what ConstantPoolInOrder expects from Size8
  // onwards, so a change to the size list touches both tests.
  std::vector<std::string> expected_sizes;
  for (const char* item : {"8", "9", "10", "12", "15", "18", "20", "24", "26", "28", "36", "48", "72"}) {
    expected_sizes.push_back(item);
  }
  EXPECT_EQ(sizes.TextList(p::combo_box::Items), expected_sizes);
  const auto& colours = *window->Find(UnitId::组合框2);
  std::vector<std::string> expected_colours;
  // The colour names need converting to GBK; the sizes above are plain ASCII digits, which have
  // the same bytes in both encodings.
  for (const char* item : {"黑色", "红色", "橙色", "黄色", "绿色"}) expected_colours.push_back(Gbk(item));
  EXPECT_EQ(colours.TextList(p::combo_box::Items), expected_colours);
  // Both combo boxes must agree on these settings; only their items differ.
  for (const auto* list : {&sizes, &colours}) {
    EXPECT_EQ(list->Integer(p::combo_box::Style), 2);
    EXPECT_EQ(list->Integer(p::combo_box::Selection, -1), 0);
    EXPECT_EQ(list->Integer(p::combo_box::ExtraItemHeight), 1);
    EXPECT_EQ(list->Integer(p::combo_box::BackColour), 0xffffff);
  }

  // Holds what varies between the labels. The window's title label expects weight 400 and
  // alignment 1, the two headings 700 and 0, while the remaining font fields and the colour are
  // shared.
  struct LabelRow {
    UnitId id;
    const char* caption;
    int weight, align;
  };
  for (const auto& row : {LabelRow{UnitId::透明标签1, "Corvalen", 400, 1}, LabelRow{UnitId::大小, "大小：", 700, 0},
                          LabelRow{UnitId::颜色, "颜色：", 700, 0}}) {
    const auto& label = *window->Find(row.id);
    EXPECT_EQ(label.Text(p::trans_label::Caption), Gbk(row.caption));
    const auto* font = label.FontSetting(p::trans_label::Font);
    // Stops the test before the font's fields are read through a null pointer.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->faceName, Gbk("宋体"));
    EXPECT_EQ(std::tie(font->height, font->weight, font->charSet, font->outPrecision, font->clipPrecision,
                       font->quality, font->pitchAndFamily),
              std::make_tuple(-16, row.weight, 134, 3, 2, 1, 2));
    EXPECT_EQ(label.Integer(p::trans_label::HorizontalAlign), row.align);
    EXPECT_EQ(label.Integer(p::trans_label::VerticalAlign), 1);
    EXPECT_EQ(label.Integer(p::trans_label::TextColour), 0xffffff);
  }

  const auto& strip = *window->Find(UnitId::滚动条);
  EXPECT_EQ(strip.Text(p::label::Caption), "");
  // The same value is expected below as the fill colour of 背景条, the parent of this strip, so
  // recolouring one in the template without the other fails here.
  EXPECT_EQ(strip.Integer(p::label::BackColour), 0xdea314);
  EXPECT_EQ(window->Find(UnitId::标签1)->Text(p::label::Caption), Gbk("滚动条网址:"));
  EXPECT_EQ(window->Find(UnitId::背景条)->Integer(p::shape_box::FillColour), 0xdea314);

  const auto& editor = *window->Find(UnitId::超级编辑框1);
  EXPECT_EQ(editor.Integer(p::rich_edit::ContextType), 1);
  EXPECT_EQ(editor.Integer(p::rich_edit::HideSel), 1);
  EXPECT_EQ(editor.Integer(p::rich_edit::AllowMultiLines), 1);
  EXPECT_EQ(editor.Integer(p::rich_edit::AutoNextLine), 1);

  // The line break is part of the stored text. Split at each bar, the filter gives 文本文件（*.txt）,
  // *.txt, then a description that begins with \r\n, then *.rtf and an empty tail.
  const std::string filter = Gbk("文本文件（*.txt）|*.txt|\r\n写字板文件（*.rtf）|*.rtf|");
  // The two dialogs share every setting checked here except Kind, 0 for the first and 1 for the
  // second. As 0 is a real value, the read passes -1 along.
  for (auto [id, kind] : {std::pair{UnitId::通用对话框1, 0}, std::pair{UnitId::通用对话框2, 1}}) {
    const auto& dialog = *window->Find(id);
    EXPECT_EQ(dialog.Integer(p::common_dlg::Kind, -1), kind);
    EXPECT_EQ(dialog.Text(p::common_dlg::Filter), filter);
    EXPECT_EQ(dialog.Integer(p::common_dlg::FileMustExist), 1);
    EXPECT_EQ(dialog.Integer(p::common_dlg::ConfirmOverwrite), 1);
    EXPECT_EQ(dialog.Integer(p::common_dlg::PathMustExist), 1);
  }
  EXPECT_EQ(window->Find(UnitId::超文本浏览框1)->Integer(p::html_viewer::FontSize), 2);
  EXPECT_EQ(window->Find(UnitId::控制时钟)->Integer(p::timer::Interval, -1), 0);
}

TEST(ShippedTemplate, MenuAndBindings) {
  auto program = Load();
  const auto* window = program.FindWindow(platform::WindowId::Start);
  // The menu is a flat list in which level carries the nesting: 右键菜单 at level 0 is followed by 禁止
  // at level 1.
  ASSERT_EQ(window->menu.size(), 2u);
  EXPECT_EQ(window->menu[0].caption, Gbk("右键菜单"));
  EXPECT_EQ(window->menu[0].id, UnitId::右键菜单);
  EXPECT_EQ(window->menu[0].level, 0);
  EXPECT_EQ(window->menu[1].caption, Gbk("禁止"));
  EXPECT_EQ(window->menu[1].id, UnitId::禁止);
  EXPECT_EQ(window->menu[1].level, 1);
  for (const auto& item : window->menu) {
    EXPECT_EQ(item.flags, 1u);  // hidden, enabled, unchecked
    EXPECT_TRUE(item.routine.empty());
    EXPECT_TRUE(item.shortcut.empty());
  }

  struct BindingRow {
    UnitId unit;
    int event;
    const char* routine;
  };
  // Follows the order of kRoutineNames, and each of those names is bound once. A unit may appear
  // more than once: 超文本浏览框1 has one row for event 4 and another for -4, so the pair of unit and
  // event identifies a binding, not the unit alone.
  const BindingRow expected[] = {
      {UnitId::Window, 0, "OnMainWindowCreated"},   {UnitId::Window, 2, "OnMainWindowDestroying"},
      {UnitId::组合框2, 0, "OnColourSelected"},     {UnitId::返回首页, 0, "OnBackHomeClicked"},
      {UnitId::超文本浏览框2, 4, "HookWebPane2"},   {UnitId::网址导航, 0, "OnWebDirectoryClicked"},
      {UnitId::组合框1, 0, "OnFontSizeSelected"},   {UnitId::保存笔记, 0, "SaveNote"},
      {UnitId::打开笔记, 0, "OnOpenNoteClicked"},   {UnitId::新建笔记, 0, "OnNewNoteClicked"},
      {UnitId::图形按钮2, 0, "OnMinimizeClicked"},  {UnitId::图形按钮1, 0, "OnCloseClicked"},
      {UnitId::超文本浏览框1, 4, "HookWebPane1"},   {UnitId::超文本浏览框1, -4, "OnWebPane1RightButtonDown"},
      {UnitId::控制时钟, 0, "OnTickerTimer"},
  };
  // Guards the indexing below, as the size check on the units does.
  ASSERT_EQ(window->bindings.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(window->bindings[i].unit, expected[i].unit);
    EXPECT_EQ(window->bindings[i].event, expected[i].event);
    EXPECT_EQ(window->bindings[i].routine, expected[i].routine);
    // The thunk comes from the routine table given to Validate in Load; null would mean the name
    // was never matched to a function.
    EXPECT_NE(window->bindings[i].thunk, nullptr);
  }
}

// A constant's place in the pool is the numeric value of its platform::Constant, so inserting an
// entry in the pool shifts every later one unless the enum gets it at the same place.
TEST(ShippedTemplate, ConstantPoolInOrder) {
  auto program = Load();
  runtime::ConstantPool pool;
  pool.Load(program.pool);
  ASSERT_EQ(pool.size(), static_cast<size_t>(platform::Constant::Count));
  // Copies the text into a std::string, which must not be built from a null pointer. Use it for
  // text constants only; EmptyText therefore has to be a real empty text and not an absent one.
  auto text = [&](platform::Constant c) { return std::string(pool.Get(static_cast<int32_t>(c)).AsText()); };
  EXPECT_EQ(text(platform::Constant::SavePromptCaption), Gbk("信息提示"));
  EXPECT_EQ(text(platform::Constant::SavePromptQuestion), Gbk("笔记是否保存？"));
  // Checks the last two bytes, the GBK form of the full-width question mark, without going through
  // the converter that produced the expectation above.
  EXPECT_TRUE(text(platform::Constant::SavePromptQuestion).ends_with("\xA3\xBF"));
  EXPECT_EQ(text(platform::Constant::EmptyText), "");
  // The empty byte set is a real block with marker 1 and length 0. The type is asserted first,
  // because the bytes are then read through the pointer.
  auto empty = pool.Get(static_cast<int32_t>(platform::Constant::EmptyByteSet));
  ASSERT_EQ(empty.type, TypeCode::ByteSet);
  EXPECT_EQ(empty.AsBytes()->marker, 1);
  EXPECT_EQ(empty.AsBytes()->length, 0);
  EXPECT_EQ(text(platform::Constant::ShellEmbeddingClass), "Shell Embedding");
  EXPECT_EQ(text(platform::Constant::ShellDocObjectViewClass), "Shell DocObject View");
  EXPECT_EQ(text(platform::Constant::InternetExplorerServerClass), "Internet Explorer_Server");
  EXPECT_DOUBLE_EQ(pool.Get(static_cast<int32_t>(platform::Constant::Tolerance)).AsDouble(), 1e-7);
  const char* sizes[] = {"8", "9", "10", "12", "15", "18", "20", "24", "26", "28", "36", "48", "72"};
  // Walks the enum by adding to Size8, so the thirteen size constants must stay consecutive: i = 0
  // reads Size8 and expects 8, i = 12 expects 72.
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(text(static_cast<platform::Constant>(static_cast<int>(platform::Constant::Size8) + i)), sizes[i]);
  }
  EXPECT_EQ(text(platform::Constant::FontName), "\xCB\xCE\xCC\xE5");  // 宋体
  const char* colours[] = {"黑色", "红色", "橙色", "黄色", "绿色"};
  // The five colours need the same unbroken run, starting at ColourBlack.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(text(static_cast<platform::Constant>(static_cast<int>(platform::Constant::ColourBlack) + i)),
              Gbk(colours[i]));
  }
  // The exact address is left open. It only has to be present and contain a question mark.
  EXPECT_FALSE(text(platform::Constant::WebDirectoryAddress).empty());
  EXPECT_NE(text(platform::Constant::WebDirectoryAddress).find('?'), std::string::npos);
  EXPECT_DOUBLE_EQ(pool.Get(static_cast<int32_t>(platform::Constant::TickerPixelsPerByte)).AsDouble(), 6.0);
}

TEST(ShippedTemplate, PictureSlots) {
  auto program = Load();
  const auto* window = program.FindWindow(platform::WindowId::Start);
  struct Slot {
    UnitId unit;
    platform::Property property;
  };
  // Lists each filled picture slot with a pointer into the program. A slot without a picture
  // yields null and is left out.
  std::vector<std::pair<Slot, const runtime::PictureData*>> slots;
  slots.push_back({{UnitId::Window, p::window::Picture}, window->self.Picture(p::window::Picture)});
  for (const auto& unit : window->units) {
    for (auto property : {p::pic_btn::NormalPicture, p::pic_btn::HoverPicture, p::pic_btn::PressedPicture,
                          p::pic_btn::DisabledPicture}) {
      // The type is tested before the picture is read, so button properties are asked only of
      // buttons.
      if (unit.type == TypeCode::PicBtn && unit.Picture(property)) slots.push_back({{unit.id, property}, unit.Picture(property)});
    }
    if (unit.type == TypeCode::PicBox && unit.Picture(p::pic_box::Picture)) {
      slots.push_back({{unit.id, p::pic_box::Picture}, unit.Picture(p::pic_box::Picture)});
    }
  }
  // The sum is 1 window background, 8 buttons with 4 pictures each, 1 for 网络连接图1 and 1 for the
  // picture box: 1 + 32 + 1 + 1 = 35.
  EXPECT_EQ(slots.size(), 35u);

  // Keyed by the address of the byte buffer, not by its content: slots that share a picture point
  // at one buffer and count once, while equal bytes in two buffers would count twice.
  std::map<const std::vector<uint8_t>*, runtime::image::Picture> distinct;
  for (const auto& [slot, picture] : slots) {
    auto decoded = runtime::image::Decode(*picture->bytes);
    ASSERT_TRUE(decoded) << picture->file;
    distinct.emplace(picture->bytes.get(), *decoded);
    // The background is exempt from the size check, being 20 by 20 in a window of 640 by 400.
    if (slot.unit == UnitId::Window) continue;
    const auto* unit = window->Find(slot.unit);
    // Buttons need pictures of exactly their own size. The picture box does not: its picture is
    // 230 by 230 in a box of 80 by 80.
    if (unit->type == TypeCode::PicBtn) {
      EXPECT_EQ(decoded->width, unit->width) << picture->file;
      EXPECT_EQ(decoded->height, unit->height) << picture->file;
    }
  }
  // Eight buttons use two pictures each, and the background, 网络连接图1 and the picture box one each:
  // 16 + 3 = 19.
  EXPECT_EQ(distinct.size(), 19u);
  int png = 0, jpeg = 0;
  // The conditional yields the chosen counter itself, so the increment outside the parentheses
  // changes png or jpeg.
  for (const auto& [bytes, decoded] : distinct) (decoded.source == runtime::image::SourceFormat::Png ? png : jpeg)++;
  EXPECT_EQ(png, 2);
  EXPECT_EQ(jpeg, 17);

  auto background = runtime::image::Decode(*window->self.Picture(p::window::Picture)->bytes);
  EXPECT_EQ(std::tie(background->width, background->height), std::make_tuple(20, 20));
  EXPECT_EQ(background->source, runtime::image::SourceFormat::Png);
  auto hidden_box = runtime::image::Decode(*window->Find(UnitId::网络连接图2)->Picture(p::pic_box::Picture)->bytes);
  EXPECT_EQ(std::tie(hidden_box->width, hidden_box->height), std::make_tuple(230, 230));

  // Which slots share one picture: the second picture fills hover, pressed and disabled,
  // but for the save and open buttons, whose normal picture is also their pressed one.
  for (const auto& unit : window->units) {
    // 网络连接图1 has no hover picture, so the lambda below would dereference null for it.
    if (unit.type != TypeCode::PicBtn || unit.id == UnitId::网络连接图1) continue;
    SCOPED_TRACE(runtime::GbkToUtf8(unit.name));
    auto bytes = [&](platform::Property slot) { return unit.Picture(slot)->bytes.get(); };
    bool pressed_is_normal = unit.id == UnitId::保存笔记 || unit.id == UnitId::打开笔记;
    EXPECT_NE(bytes(p::pic_btn::NormalPicture), bytes(p::pic_btn::HoverPicture));
    EXPECT_EQ(bytes(p::pic_btn::PressedPicture), bytes(pressed_is_normal ? p::pic_btn::NormalPicture : p::pic_btn::HoverPicture));
    // Compared with the pressed slot and not the hover slot, so for the save and open buttons the
    // disabled picture is the normal one too.
    EXPECT_EQ(bytes(p::pic_btn::DisabledPicture), bytes(p::pic_btn::PressedPicture));
  }
  const auto& hidden_button = *window->Find(UnitId::网络连接图1);
  EXPECT_NE(hidden_button.Picture(p::pic_btn::NormalPicture), nullptr);
  EXPECT_EQ(hidden_button.Picture(p::pic_btn::HoverPicture), nullptr);

  auto icon = runtime::image::Decode(*program.icon);
  ASSERT_TRUE(icon);
  EXPECT_EQ(std::tie(icon->width, icon->height), std::make_tuple(64, 64));
  // at() throws for a missing field, which fails the test instead of comparing against an empty
  // text.
  EXPECT_EQ(program.version.fields.at("FileVersion"), "1.2.0.0");
  EXPECT_EQ(program.version.fields.at("ProductVersion"), "1.2.0.0");
  for (const char* field : {"FileDescription", "ProductName", "CompanyName", "Comments"}) {
    EXPECT_EQ(program.version.fields.at(field), "Corvalen");
  }
}

// Parses with a data folder address other than the one in Load and skips validation, as only the
// addresses matter here. A leftover {data} would mean the placeholder was not replaced.
TEST(ShippedTemplate, DataFolderAddressesResolve) {
  auto files = runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
  auto program = runtime::ParseProgram(files, "file:///opt/corvalen/share/corvalen").release();
  const auto* window = program.FindWindow(platform::WindowId::Start);
  std::string ticker = window->Find(UnitId::编辑框1)->Text(p::edit_box::Content);
  std::string left = window->Find(UnitId::超文本浏览框1)->Text(p::html_viewer::Url);
  std::string right = window->Find(UnitId::超文本浏览框2)->Text(p::html_viewer::Url);
  // The shipped defaults name files in the data folder; a build setting may name any address.
  for (const auto& address : {ticker, left, right}) {
    EXPECT_EQ(address.find("{data}"), std::string::npos) << address;
    EXPECT_FALSE(address.empty());
  }
  // The two web panes must open different pages; pointing both at one address fails here.
  EXPECT_NE(left, right);
}

}  // namespace
