// SPDX-License-Identifier: MIT
// OpenCommonDialog: runs a common-dialog unit as a file dialog through the modal host.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Commands.h"
#include "runtime/core/modal.h"
#include "runtime/core/registry.h"
#include "runtime/units/common_dlg.h"
#include "runtime/units/gtk_values.h"

namespace runtime::units {
namespace {

using platform::TypedValue;

// The dialog's own flag: its read-only check box never shows.
constexpr unsigned kHideReadOnly = 0x4;

constexpr std::string_view kSpace = " \t\r\n\f\v";

std::string_view Trim(std::string_view text) {
  size_t start = text.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kSpace) - start + 1);
}

// Splits GBK text at an ASCII separator; the second byte of a double-byte character may
// have the separator's value and does not split.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x81 && byte <= 0xfe && i + 1 < text.size()) {
      ++i;
    } else if (text[i] == separator) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// "description|patterns|description|patterns||", as Windows reads it once each '|' is a zero:
// the list ends at the first empty description. Template filters put a line break between
// the pairs; it stays out of the description shown.
std::vector<FileFilter> ParseFilter(std::string_view gbk) {
  std::string text(gbk.substr(0, gbk.find_last_not_of(kSpace) + 1));
  if (!text.ends_with("||")) text += "||";
  std::vector<std::string_view> pieces = Split(text, '|');
  std::vector<FileFilter> filters;
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    std::string_view raw = pieces[i];
    if (raw.empty()) break;
    FileFilter filter;
    std::string description;
    for (char c : raw) {
      if (c != '\r' && c != '\n') description += c;
    }
    filter.description = ToUtf8(description);
    for (std::string_view pattern : Split(pieces[i + 1], ';')) {
      pattern = Trim(pattern);
      if (!pattern.empty()) filter.patterns.push_back(ToUtf8(pattern));
    }
    if (!filter.patterns.empty()) filters.push_back(std::move(filter));
  }
  return filters;
}

// An extension as a name ends: no dot, no wild card, no separator, no space.
bool IsPlainExtension(std::string_view text) {
  return !text.empty() && text.find_first_of(".*?|;/\\ \t\r\n") == std::string_view::npos;
}

// The extension a pattern such as "*.txt" gives a name; nothing for "*.*" or "*".
std::string PatternExtension(std::string_view pattern) {
  if (!pattern.starts_with("*.")) return {};
  std::string_view extension = pattern.substr(2);
  return IsPlainExtension(extension) ? std::string(extension) : std::string();
}

// Windows counts file types from 1 and reads 0 as the first; past the end is the first too.
int FirstFileType(int32_t index, size_t count) {
  if (index <= 1 || static_cast<size_t>(index) > count) return 0;
  return index - 1;
}

FileDialogRequest RequestFor(const CommonDlgUnit& dialog) {
  FileDialogRequest request;
  request.kind = dialog.kind() == CommonDlgUnit::kSave ? FileDialogKind::Save : FileDialogKind::Open;
  if (!dialog.title().empty()) request.title = ToUtf8(dialog.title());
  if (!dialog.fileName().empty()) request.proposedName = ToUtf8(dialog.fileName());
  if (!dialog.initialDirectory().empty()) request.initialDirectory = ToUtf8(dialog.initialDirectory());
  request.filters = ParseFilter(dialog.filter());
  request.filterIndex = FirstFileType(dialog.filterIndex(), request.filters.size());
  // A default extension is added to a name typed without one. A setting that is no plain
  // extension (the shipped save dialog holds its filter text there) still asks for one: the
  // selected file type's. The host follows the file type the user picks either way.
  std::string setting = ToUtf8(Trim(dialog.defaultExtension()));
  if (setting.starts_with('.')) setting.erase(0, 1);
  if (IsPlainExtension(setting)) {
    request.defaultExtension = setting;
  } else if (!setting.empty() && !request.filters.empty()) {
    request.defaultExtension = PatternExtension(request.filters[request.filterIndex].patterns.front());
  }
  request.flags = dialog.DialogFlags() | kHideReadOnly;
  return request;
}

// dialog unit -> logical: a file was confirmed; its full path is the unit's file name then,
// so the next run proposes it.
TypedValue OpenCommonDialog(int32_t count, const TypedValue* args) {
  TypedValue unit = ArgumentAt(count, args, 0);
  auto find = [unit] { return dynamic_cast<CommonDlgUnit*>(FindUnit(unit.UnitWindow(), unit.UnitOf())); };
  CommonDlgUnit* dialog = find();
  if (dialog == nullptr) return TypedValue::Logical(false);
  std::optional<std::string> chosen = Modal().RunFileDialog(RequestFor(*dialog));
  // Timers run while the dialog is open; one of them may have closed the window.
  dialog = find();
  if (dialog == nullptr || !chosen || chosen->empty()) return TypedValue::Logical(false);
  // A path GBK cannot hold would name another file once converted: it is not taken.
  std::string gbk = ToGbk(*chosen);
  if (ToUtf8(gbk) != *chosen) return TypedValue::Logical(false);
  dialog->SetFileName(std::move(gbk));
  return TypedValue::Logical(true);
}

const bool registered_open_common_dialog = [] {
  RegisterCoreCommand(platform::CoreCommand::OpenCommonDialog, OpenCommonDialog);
  return true;
}();

}  // namespace
}  // namespace runtime::units
