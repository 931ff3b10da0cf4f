// SPDX-License-Identifier: MIT
#include "app/routines.h"
#include "app/values.h"

using namespace platform;

namespace {

// Switches the window between its web view and its editor view by writing the Visible property of
// its units. Each view is a table of units and flags, which Apply writes from first to last. The
// web and editor tables name the same eleven units, so a switch either way leaves none of them in
// the other view's state.
struct VisibilityWrite {
  UnitId unit;
  bool visible;
};

// Each view is a list of visibility writes, made in this order.
constexpr VisibilityWrite kHidingStep[] = {
    {UnitId::组合框1, false}, {UnitId::大小, false}, {UnitId::颜色, false},
    {UnitId::组合框2, false}, {UnitId::保存笔记, false},
};

constexpr VisibilityWrite kWebView[] = {
    {UnitId::新建笔记, true},      {UnitId::返回首页, false},     {UnitId::打开笔记, true},
    {UnitId::超文本浏览框1, true}, {UnitId::超文本浏览框2, true}, {UnitId::超级编辑框1, false},
    {UnitId::保存笔记, false},     {UnitId::大小, false},         {UnitId::组合框1, false},
    {UnitId::颜色, false},         {UnitId::组合框2, false},
};

constexpr VisibilityWrite kEditorView[] = {
    {UnitId::新建笔记, false},      {UnitId::超级编辑框1, true}, {UnitId::超文本浏览框1, false},
    {UnitId::超文本浏览框2, false}, {UnitId::返回首页, true},    {UnitId::打开笔记, true},
    {UnitId::保存笔记, true},       {UnitId::大小, true},        {UnitId::组合框1, true},
    {UnitId::颜色, true},           {UnitId::组合框2, true},
};

// N is deduced from the table, so a row can be added without a change here.
template <size_t N>
void Apply(const VisibilityWrite (&writes)[N]) {
  for (const auto& write : writes) {
    WriteUnitProperty(app::kStartWindow, write.unit, property::Visible, TypedValue::Logical(write.visible));
  }
}

}  // namespace

// Touches five units and leaves the rest of the window as it is.
void HideEditorTools() { Apply(kHidingStep); }
void ShowEditorView() { Apply(kEditorView); }

void OnBackHomeClicked() { Apply(kWebView); }
void OnNewNoteClicked() { ShowEditorView(); }

void OnWebDirectoryClicked() {
  CallLibraryCommand(command::OpenAddress, {GetConstant(Constant::WebDirectoryAddress)});
}
