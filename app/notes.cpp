// SPDX-License-Identifier: MIT
#include <cstring>

#include "app/routines.h"
#include "app/values.h"

using namespace platform;
using app::kStartWindow;

namespace {

// Runs the dialog and hands back the confirmed file name, or an absent text.
TypedValue ChooseFile(UnitId dialog) {
  // The name is read even when the dialog was cancelled, so the failing path has to release it; on
  // success the caller becomes its owner.
  TypedValue confirmed = CallCoreCommand(CoreCommand::OpenCommonDialog, {app::UnitArgument(dialog, TypeCode::CommonDlg)});
  TypedValue name = ReadUnitProperty(kStartWindow, dialog, property::common_dlg::FileName);
  if (!confirmed.AsLogical() || app::SameText(name.AsText(), Constant::EmptyText)) {
    app::Release(name);
    return TypedValue::Text(nullptr);
  }
  return name;
}

// A record with the editor's default format; it owns a fresh copy of the font name.
CharFormat* NewCharFormat() {
  auto* record = static_cast<CharFormat*>(RuntimeAlloc(sizeof(CharFormat)));
  std::memset(record, 0, sizeof(CharFormat));
  const char* font = GetConstant(Constant::FontName).AsText();
  // One byte more than the length, so that the copy takes the terminating zero along.
  size_t size = std::strlen(font) + 1;
  record->fontName = static_cast<char*>(RuntimeAlloc(size));
  std::memcpy(record->fontName, font, size);
  record->size = 9;
  record->colour = kAutomaticColour;
  return record;
}

// Frees the font name before the record that holds the pointer to it; a null record is accepted
// and ignored.
void ReleaseCharFormat(CharFormat* record) {
  if (record == nullptr) return;
  RuntimeFree(record->fontName);
  RuntimeFree(record);
}

// Ties an item's text in the size list to its point size. The text selects the row, not the item's
// position in the list.
struct SizeRow {
  Constant key;
  int32_t points;
};
constexpr SizeRow kSizes[] = {
    {Constant::Size8, 8},   {Constant::Size9, 9},   {Constant::Size10, 10}, {Constant::Size12, 12},
    {Constant::Size15, 15}, {Constant::Size18, 18}, {Constant::Size20, 20}, {Constant::Size24, 24},
    {Constant::Size26, 26}, {Constant::Size28, 28}, {Constant::Size36, 36}, {Constant::Size48, 48},
    {Constant::Size72, 72},
};

// Red sits in the lowest byte, then green, then blue: orange, 0x0080ff, is red 0xff, green 0x80
// and blue 0.
struct ColourRow {
  Constant key;
  Colour colour;
};
constexpr ColourRow kColours[] = {
    {Constant::ColourBlack, 0x000000}, {Constant::ColourRed, 0x0000ff},   {Constant::ColourOrange, 0x0080ff},
    {Constant::ColourYellow, 0x00ffff}, {Constant::ColourGreen, 0x00ff00},
};

// The frame both lists share: look the chosen item up in `table` and, on a match, apply a
// record that `fill` makes from the selection's current format and the row.
template <typename Row, size_t N, typename Fill>
void FormatSelection(UnitId list, const Row (&table)[N], Fill fill) {
  // Both records start from the defaults, so `fill` has a complete format to read even when the
  // editor returns none.
  CharFormat* current = NewCharFormat();
  CharFormat* applied = NewCharFormat();

  TypedValue index = ReadUnitProperty(kStartWindow, list, property::combo_box::Selection);
  TypedValue item = CallCoreCommand(CoreCommand::GetComboItemText,
                                    {app::UnitArgument(list, TypeCode::ComboBox), TypedValue::Integer(index.AsInteger())});
  const Row* match = nullptr;
  for (const auto& row : table) {
    // The null check is needed because SameText treats an absent text as equal to the empty text.
    if (item.AsText() != nullptr && app::SameText(item.AsText(), row.key)) match = &row;
  }
  app::Release(item);

  if (match != nullptr) {
    TypedValue editor = app::UnitArgument(UnitId::超级编辑框1, TypeCode::RichEdit);
    // A fetched record replaces the default one, which is freed first; the release at the end then
    // covers whichever of the two is held.
    if (CharFormat* fetched = CallLibraryCommand(command::GetSelCharFormat, {editor}).AsFormat()) {
      ReleaseCharFormat(current);
      current = fetched;
    }
    fill(*applied, *current, *match);
    CallLibraryCommand(command::SetSelCharFormat, {editor, TypedValue::Format(applied)});
  }
  ReleaseCharFormat(current);
  ReleaseCharFormat(applied);
}

}  // namespace

// Writes the editor's content to the file chosen in the dialog. Without a name it returns before
// anything is read or written; otherwise each received value is released once the last call that
// uses it has returned.
void SaveNote() {
  TypedValue name = ChooseFile(UnitId::通用对话框2);
  if (name.AsText() == nullptr) return;
  TypedValue rtf = ReadUnitProperty(kStartWindow, UnitId::超级编辑框1, property::rich_edit::Context);
  TypedValue bytes = CallCoreCommand(CoreCommand::ToBytes, {app::TextArgument(rtf)});
  app::Release(rtf);
  CallCoreCommand(CoreCommand::WriteBytesToFile, {name, app::BytesArgument(bytes)});
  app::Release(name);
  app::Release(bytes);
}

// Loads the chosen file into the editor. The editor view is shown even when no file was chosen,
// and the content then stays as it was.
void OnOpenNoteClicked() {
  TypedValue name = ChooseFile(UnitId::通用对话框1);
  if (name.AsText() != nullptr) {
    TypedValue bytes = CallCoreCommand(CoreCommand::ReadFileBytes, {name});
    app::Release(name);
    TypedValue text = CallCoreCommand(CoreCommand::ToText, {app::BytesArgument(bytes)});
    app::Release(bytes);
    WriteUnitProperty(kStartWindow, UnitId::超级编辑框1, property::rich_edit::Context, app::TextArgument(text));
    app::Release(text);
  }
  ShowEditorView();
}

// Choosing the item for 12 applies size 12 with the selection's own effects and colour. Those two
// must be copied, since `applied` would otherwise keep the defaults.
void OnFontSizeSelected() {
  FormatSelection(UnitId::组合框1, kSizes, [](CharFormat& applied, const CharFormat& current, const SizeRow& row) {
    applied.effects = current.effects;
    applied.colour = current.colour;
    applied.size = row.points;
  });
}

// The counterpart of OnFontSizeSelected: the size and effects are carried over and the colour
// comes from the row.
void OnColourSelected() {
  FormatSelection(UnitId::组合框2, kColours, [](CharFormat& applied, const CharFormat& current, const ColourRow& row) {
    applied.effects = current.effects;
    applied.size = current.size;
    applied.colour = row.colour;
  });
}
