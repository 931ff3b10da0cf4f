// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/TypedValue.h"

// What each unit type accepts in the template: its name there, whether units can lie inside it,
// and its settings by name with their property numbers. Kept free of the toolkit so templates
// are checked headless.
namespace runtime {

enum class SettingKind { Integer, Text, TextList, Picture, Font };

struct SettingSpec {
  std::string_view name;
  int32_t number;
  SettingKind kind;
};

struct TypeSchema {
  std::string_view name;
  platform::TypeCode code;
  bool container;
  std::span<const SettingSpec> settings;

  const SettingSpec* Find(std::string_view setting) const;
};

const TypeSchema* SchemaByName(std::string_view name);
const TypeSchema* SchemaByCode(platform::TypeCode code);

}  // namespace runtime
