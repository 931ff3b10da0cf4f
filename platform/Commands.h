// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// Support libraries, numbered as in the unit type codes' high halves.
enum class Library : int32_t {
  Core = 1,
  Interface1 = 2,
  Internet = 3,
  WebPane = 4,
  Interface2 = 5,
  AppInterface = 6,
};

enum class CoreCommand : int32_t {
  ShowMessageBox = 1,       // text, button flags, caption -> integer MessageBoxResult
  DestroyWindowOrUnit = 2,  // unit, [destroy at once] -> nothing
  OpenCommonDialog = 3,     // dialog unit -> logical: a file was confirmed
  ReadFileBytes = 4,        // file name -> byte set, absent when empty or unreadable
  WriteBytesToFile = 5,     // file name, bytes -> logical
  ToBytes = 6,              // text -> byte set without the terminating zero, absent for ""
  ToText = 7,               // byte set -> text up to the first zero byte, absent when empty
  ToNumber = 8,             // value -> double
  TextLength = 9,           // text -> integer length in bytes
  GetWindowHandle = 10,     // unit -> integer window handle, 0 when it has none
  GetComboItemText = 11,    // combo unit, 0-based index -> text, absent when out of range or empty
  PopupMenu = 12,           // owner window unit, menu item unit, [x], [y] -> logical
};

struct LibraryCommand {
  Library library;
  int32_t number;
};

namespace command {
inline constexpr LibraryCommand HttpGet{Library::Internet, 1};            // address -> byte set or absent
inline constexpr LibraryCommand GetSelCharFormat{Library::Interface2, 1}; // rich edit -> CharFormat record
inline constexpr LibraryCommand SetSelCharFormat{Library::Interface2, 2}; // rich edit, record -> logical
inline constexpr LibraryCommand OpenAddress{Library::AppInterface, 1};    // address -> logical
}  // namespace command

enum class MessageBoxButtons : int32_t {
  Ok = 0,
  OkCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5,
};

enum class MessageBoxResult : int32_t {
  Ok = 0,
  Cancel = 1,
  Abort = 2,
  Retry = 3,
  Ignore = 4,
  Yes = 5,
  No = 6,
};

// Codes of RuntimeHelperDispatch.
enum class RuntimeHelper : int32_t {
  RegisterExitRoutine = 3,
  StartRuntime = 6,
};

}  // namespace platform
