// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/Ids.h"

namespace platform {

// One numbering for value types and unit types: a typed value carries either.
enum class TypeCode : uint32_t {
  Omitted = 0,
  Integer = 0x80000301,
  Double = 0x80000601,
  Logical = 0x80000002,
  Text = 0x80000004,
  ByteSet = 0x80000005,
  RoutineAddress = 0x80000006,

  Window = 0x10001,
  MenuItem = 0x10003,
  EditBox = 0x10005,
  PicBox = 0x10006,
  ShapeBox = 0x10007,
  Label = 0x1000a,
  ComboBox = 0x1000e,
  CommonDlg = 0x1001f,
  Timer = 0x10020,
  PicBtn = 0x1002d,
  TransLabel = 0x20005,
  HtmlViewer = 0x40001,
  CharFormat = 0x50004,
  RichEdit = 0x50006,
};

// A byte set block: the marker 1, the length, then `length` bytes.
struct ByteSet {
  int32_t marker;
  int32_t length;
};
inline uint8_t* ByteSetData(ByteSet* set) { return reinterpret_cast<uint8_t*>(set + 1); }
inline const uint8_t* ByteSetData(const ByteSet* set) { return reinterpret_cast<const uint8_t*>(set + 1); }

// Windows COLORREF, 0x00BBGGRR.
using Colour = uint32_t;
inline constexpr Colour kAutomaticColour = 0xff000000;

enum CharEffect : uint32_t {
  kEffectBold = 1,
  kEffectItalic = 2,
  kEffectUnderline = 4,
  kEffectStrikeOut = 8,
  kEffectProtected = 16,
};

// A run's character format. The record owns its font name (GBK, absent = empty name).
struct CharFormat {
  char* fontName;
  int32_t size;     // whole points
  int32_t offset;   // baseline offset in whole points, positive raises
  uint32_t effects; // CharEffect bits
  Colour colour;
};

// A 64-bit value and its type code. Texts are zero-terminated GBK; texts and byte sets
// handed out by the runtime are new allocations that the receiver releases with RuntimeFree.
struct TypedValue {
  uint64_t value = 0;
  TypeCode type = TypeCode::Omitted;

  static constexpr TypedValue Integer(int32_t v) { return {static_cast<uint32_t>(v), TypeCode::Integer}; }
  static constexpr TypedValue Logical(bool v) { return {v ? 1u : 0u, TypeCode::Logical}; }
  static TypedValue Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return {bits, TypeCode::Double};
  }
  static TypedValue Text(const char* gbk) { return {reinterpret_cast<uintptr_t>(gbk), TypeCode::Text}; }
  static TypedValue Bytes(const ByteSet* set) { return {reinterpret_cast<uintptr_t>(set), TypeCode::ByteSet}; }
  static TypedValue Routine(const void* address) {
    return {reinterpret_cast<uintptr_t>(address), TypeCode::RoutineAddress};
  }
  static TypedValue Format(CharFormat* record) { return {reinterpret_cast<uintptr_t>(record), TypeCode::CharFormat}; }
  // A unit argument: window id in the high half, unit id in the low half, the unit's type code.
  static constexpr TypedValue Unit(WindowId window, UnitId unit, TypeCode type) {
    return {(uint64_t{static_cast<uint32_t>(window)} << 32) | static_cast<uint32_t>(unit), type};
  }

  constexpr bool IsOmitted() const { return type == TypeCode::Omitted; }
  constexpr int32_t AsInteger() const { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
  constexpr bool AsLogical() const { return value != 0; }
  double AsDouble() const {
    double v;
    std::memcpy(&v, &value, sizeof v);
    return v;
  }
  char* AsText() const { return reinterpret_cast<char*>(static_cast<uintptr_t>(value)); }
  ByteSet* AsBytes() const { return reinterpret_cast<ByteSet*>(static_cast<uintptr_t>(value)); }
  CharFormat* AsFormat() const { return reinterpret_cast<CharFormat*>(static_cast<uintptr_t>(value)); }
  void* AsPointer() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }
  constexpr WindowId UnitWindow() const { return static_cast<WindowId>(value >> 32); }
  constexpr UnitId UnitOf() const { return static_cast<UnitId>(static_cast<uint32_t>(value)); }
};

}  // namespace platform
