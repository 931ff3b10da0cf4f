// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/Ids.h"
#include "platform/Program.h"
#include "platform/Properties.h"
#include "platform/TypedValue.h"

// The window template as the runtime holds it after loading. Texts are GBK.
namespace runtime {

struct Font {
  int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  int32_t charSet = 0, outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  std::string faceName;
};

// The bytes of a whole picture file, shared by every slot that names the same file.
struct PictureData {
  std::string file;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

using SettingValue = std::variant<int64_t, std::string, std::vector<std::string>, PictureData, Font>;

struct UnitTemplate {
  std::string name;
  platform::TypeCode type = platform::TypeCode::Omitted;
  platform::UnitId id = platform::UnitId::None;
  platform::UnitId parent = platform::UnitId::None;  // None: the window
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool visible = true, disabled = false, tabStop = false;
  int32_t pointer = 0;
  std::string tag;
  std::map<int32_t, SettingValue> settings;  // by property number

  const SettingValue* Setting(int32_t number) const;
  int64_t Integer(int32_t number, int64_t fallback = 0) const;
  std::string Text(int32_t number) const;
  std::vector<std::string> TextList(int32_t number) const;
  const PictureData* Picture(int32_t number) const;
  const Font* FontSetting(int32_t number) const;

  const SettingValue* Setting(platform::Property p) const { return Setting(static_cast<int32_t>(p)); }
  int64_t Integer(platform::Property p, int64_t fallback = 0) const { return Integer(static_cast<int32_t>(p), fallback); }
  std::string Text(platform::Property p) const { return Text(static_cast<int32_t>(p)); }
  std::vector<std::string> TextList(platform::Property p) const { return TextList(static_cast<int32_t>(p)); }
  const PictureData* Picture(platform::Property p) const { return Picture(static_cast<int32_t>(p)); }
  const Font* FontSetting(platform::Property p) const { return FontSetting(static_cast<int32_t>(p)); }
};

struct MenuItemTemplate {
  std::string caption;
  platform::UnitId id = platform::UnitId::None;
  int32_t level = 0;
  uint32_t flags = 0;
  std::string shortcut;
  std::string routine;
  platform::RoutineThunk thunk = nullptr;  // resolved when the runtime starts; none without a routine
};

struct Binding {
  platform::UnitId unit = platform::UnitId::None;
  int32_t event = 0;
  std::string routine;
  platform::RoutineThunk thunk = nullptr;  // resolved when the runtime starts
};

struct WindowTemplate {
  platform::WindowId id{};
  UnitTemplate self;  // the window addressed as a unit
  std::vector<UnitTemplate> units;  // template order: the first lies on top
  std::vector<MenuItemTemplate> menu;
  std::vector<Binding> bindings;

  const UnitTemplate* Find(platform::UnitId unit) const;
};

struct Constant {
  std::string name;
  platform::TypeCode type = platform::TypeCode::Omitted;  // Text, ByteSet or Double
  std::string bytes;  // text (GBK) or byte-set contents
  double number = 0;
};

struct VersionInfo {
  std::map<std::string, std::string> fields;  // UTF-8
};

struct ProgramTemplate {
  std::vector<WindowTemplate> windows;
  std::vector<Constant> pool;
  std::shared_ptr<const std::vector<uint8_t>> icon;
  std::string iconName;
  VersionInfo version;

  const WindowTemplate* FindWindow(platform::WindowId id) const;
};

}  // namespace runtime
