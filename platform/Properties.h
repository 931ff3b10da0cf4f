// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// A property number. 0 to 7 are common to every unit; a type's own numbers start at 8.
enum class Property : int32_t {};

namespace property {

// A number means something only together with the unit it is sent to. Left is 0 for a window or
// control, but 0 on a menu item is its caption.
inline constexpr Property Left{0};
inline constexpr Property Top{1};
inline constexpr Property Width{2};
inline constexpr Property Height{3};
inline constexpr Property Tag{4};
inline constexpr Property Visible{5};
// Stated in the negative, so a unit is enabled by writing false.
inline constexpr Property Disabled{6};
inline constexpr Property MousePointer{7};

namespace window {
// The types' ranges overlap: 8 is Title here, Kind for a picture button and Content for an edit
// box. All constants share the type Property, so the compiler accepts one from the wrong
// namespace.
inline constexpr Property Title{8};
inline constexpr Property BorderStyle{9};
inline constexpr Property Colour{10};
inline constexpr Property Picture{11};
inline constexpr Property PictureMode{12};
inline constexpr Property Sound{13};
inline constexpr Property SoundPlayMode{14};
inline constexpr Property ControlBox{15};
inline constexpr Property MaximiseBox{16};
inline constexpr Property MinimiseBox{17};
// Takes the WindowState values declared at the end of this header.
inline constexpr Property State{18};
inline constexpr Property Movable{19};
inline constexpr Property Icon{20};
inline constexpr Property EnterMovesFocus{21};
inline constexpr Property EscCloses{22};
inline constexpr Property F1OpensHelp{23};
inline constexpr Property HelpFile{24};
inline constexpr Property HelpContext{25};
inline constexpr Property TaskbarButton{26};
inline constexpr Property DragByClientArea{27};
inline constexpr Property Shape{28};
inline constexpr Property AlwaysOnTop{29};
// 30 has no name here, so the numbers cannot be derived by counting lines; keep each value
// explicit.
inline constexpr Property WindowClass{31};
}  // namespace window

namespace pic_btn {
// This Kind and common_dlg::Kind are both 8 but belong to different unit types, so their values
// are not interchangeable.
inline constexpr Property Kind{8};
inline constexpr Property Selected{9};
inline constexpr Property NormalPicture{10};
inline constexpr Property HoverPicture{11};
inline constexpr Property PressedPicture{12};
inline constexpr Property DisabledPicture{13};
inline constexpr Property TransparentColour{14};
}  // namespace pic_btn

namespace combo_box {
inline constexpr Property Style{8};
// The combo box has its text at 9, whereas edit_box::Content is 8, the number that means Style
// here.
inline constexpr Property Content{9};
inline constexpr Property MaxLength{10};
inline constexpr Property Sorted{14};
inline constexpr Property ExtraItemHeight{15};
inline constexpr Property TextColour{16};
inline constexpr Property BackColour{17};
inline constexpr Property Font{18};
inline constexpr Property Selection{19};
inline constexpr Property Items{20};
inline constexpr Property ItemData{21};
}  // namespace combo_box

namespace trans_label {
// Caption and TextEffect match the numbers in `label`, but the two sets part after 9: Font is 10
// here and 15 there, where 10 is BorderStyle.
inline constexpr Property Caption{8};
inline constexpr Property TextEffect{9};
inline constexpr Property Font{10};
inline constexpr Property TextColour{11};
inline constexpr Property HorizontalAlign{12};
inline constexpr Property WordWrap{13};
inline constexpr Property VerticalAlign{14};
}  // namespace trans_label

namespace label {
inline constexpr Property Caption{8};
inline constexpr Property TextEffect{9};
inline constexpr Property BorderStyle{10};
// The numbering jumps from 10 to 15 here and again from 20 to 24 below.
inline constexpr Property Font{15};
inline constexpr Property TextColour{16};
inline constexpr Property BackColour{17};
inline constexpr Property BackPicture{18};
inline constexpr Property BackPictureMode{19};
inline constexpr Property Gradient{20};
inline constexpr Property HorizontalAlign{24};
inline constexpr Property WordWrap{25};
inline constexpr Property VerticalAlign{26};
}  // namespace label

namespace shape_box {
inline constexpr Property BackColour{8};
inline constexpr Property Shape{9};
inline constexpr Property ThreeD{10};
inline constexpr Property LineStyle{11};
inline constexpr Property LineWidth{12};
inline constexpr Property LineColour{13};
inline constexpr Property FillColour{14};
}  // namespace shape_box

namespace edit_box {
inline constexpr Property Content{8};
inline constexpr Property BorderStyle{9};
inline constexpr Property TextColour{10};
inline constexpr Property BackColour{11};
inline constexpr Property MultiLine{12};
inline constexpr Property ScrollBars{13};
// The length limit has a different number in each text control: 14 here, 10 in the combo box and
// 16 in the rich edit, where it is called MaxAllowLength.
inline constexpr Property MaxLength{14};
inline constexpr Property InputMode{15};
}  // namespace edit_box

namespace rich_edit {
inline constexpr Property ContextType{8};
inline constexpr Property Context{9};
inline constexpr Property Border{10};
// Spelled BackColor here and BackColour in the other namespaces, so a search for one spelling
// misses the other.
inline constexpr Property BackColor{11};
inline constexpr Property AllowMultiLines{12};
inline constexpr Property AutoNextLine{13};
inline constexpr Property ReadOnly{14};
inline constexpr Property HideSel{15};
inline constexpr Property MaxAllowLength{16};
// The selection is a start and a length, not a start and an end. GetSelCharFormat and
// SetSelCharFormat take the rich edit itself and no range, so the selection has to be set before
// them.
inline constexpr Property SelStart{17};
inline constexpr Property SelLength{18};
inline constexpr Property Modified{20};
}  // namespace rich_edit

namespace html_viewer {
inline constexpr Property FontSize{8};
inline constexpr Property Offline{9};
inline constexpr Property Silent{10};
// Reading a text property such as this one gives a new allocation that the caller releases with
// RuntimeFree; a text written is copied, so the caller keeps its own.
inline constexpr Property Url{11};
}  // namespace html_viewer

namespace common_dlg {
inline constexpr Property Kind{8};
inline constexpr Property Title{9};
// OpenCommonDialog returns only whether a file was confirmed; the name itself is read from here
// afterwards.
inline constexpr Property FileName{10};
inline constexpr Property Filter{11};
inline constexpr Property FilterIndex{12};
inline constexpr Property InitialDirectory{13};
inline constexpr Property DefaultExtension{14};
inline constexpr Property PromptToCreate{15};
inline constexpr Property FileMustExist{16};
inline constexpr Property ConfirmOverwrite{17};
inline constexpr Property PathMustExist{18};
inline constexpr Property KeepCurrentDirectory{19};
}  // namespace common_dlg

namespace timer {
inline constexpr Property Interval{8};
}  // namespace timer

namespace pic_box {
inline constexpr Property BorderStyle{8};
inline constexpr Property BackColour{9};
// The picture is 10 here but 11 on a window, where 10 is Colour.
inline constexpr Property Picture{10};
inline constexpr Property DisplayMode{11};
inline constexpr Property Animate{12};
}  // namespace pic_box

namespace menu_item {
// Menu items do not use the common block and restart at 0. Visible is 3 here, not 5, and Disabled
// is 2, not 6, so the qualifier is essential: plain property::Visible is a different number.
inline constexpr Property Caption{0};
inline constexpr Property Checked{1};
inline constexpr Property Disabled{2};
inline constexpr Property Visible{3};
}  // namespace menu_item

}  // namespace property

// Values of a few numbered settings that routines write.
enum class WindowState : int32_t { Normal = 0, Centred = 1, Minimised = 2, Maximised = 3 };
// Hand equals the Win32 IDC_HAND cursor number, so these values are not a dense range to index by.
enum class MousePointer : int32_t { Default = 0, Hand = 32649 };
// These are bits, not property numbers, and can be combined: Hidden with Checked is 5. The scoped
// enum needs casts for that. Checked is 4 here but property 1 in menu_item, and Hidden is the
// opposite of Visible.
enum class MenuFlags : uint32_t { Hidden = 1, Disabled = 2, Checked = 4 };

}  // namespace platform
