// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "runtime/commands/commands.h"
#include "runtime/core/constant_pool.h"
#include "runtime/core/program_files.h"
#include "runtime/core/registry.h"
#include "runtime/core/template_parse.h"
#include "runtime/core/values.h"

// The runtime as the program's routines see it, without a window: units are plain property
// stores (geometry held within the runtime's limits), the shipped pool and the text commands.
namespace fake {

class Unit final : public runtime::PropertyTarget {
 public:
  explicit Unit(platform::TypeCode type) : type_(type) {}
  std::map<int32_t, int32_t> integers;
  std::map<int32_t, std::string> texts;
  std::vector<std::pair<int32_t, int32_t>> writes;  // (property, value) of integer writes, in order

  platform::TypedValue ReadProperty(platform::Property property) override {
    int32_t number = static_cast<int32_t>(property);
    if (auto text = texts.find(number); text != texts.end()) {
      return platform::TypedValue::Text(runtime::NewTextOrAbsent(text->second));
    }
    return platform::TypedValue::Integer(integers[number]);
  }
  bool WriteProperty(platform::Property property, const platform::TypedValue& value) override {
    int32_t number = static_cast<int32_t>(property);
    if (value.type == platform::TypeCode::Text) {
      texts[number] = std::string(runtime::TextOf(value.AsText()));
      return true;
    }
    int32_t integer = value.AsInteger();
    if (number == 0 || number == 1) integer = std::clamp(integer, -32627, 32627);
    if (number == 2 || number == 3) integer = std::clamp(integer, 0, 32627);
    integers[number] = integer;
    writes.emplace_back(number, integer);
    return true;
  }
  platform::TypeCode Type() const override { return type_; }

 private:
  platform::TypeCode type_;
};

inline void LoadShippedPool() {
  auto files = runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
  auto program = runtime::ParseProgram(files, "file:///data");
  runtime::Pool().Load(program.value().pool);
  runtime::RegisterTextCommands();
}

}  // namespace fake
