// SPDX-License-Identifier: MIT
#include "runtime/core/template_model.h"

namespace runtime {

// Looks up entries of the loaded template: settings by property number, units and windows by id.
// The typed getters go through Setting and then check the stored alternative, so a missing setting
// and one of another kind give the same answer: the fallback, an empty value or null. Returned
// pointers reach into the template and last only as long as the entries they point to.
const SettingValue* UnitTemplate::Setting(int32_t number) const {
  auto found = settings.find(number);
  return found == settings.end() ? nullptr : &found->second;
}

int64_t UnitTemplate::Integer(int32_t number, int64_t fallback) const {
  const auto* value = Setting(number);
  const auto* integer = value ? std::get_if<int64_t>(value) : nullptr;
  return integer ? *integer : fallback;
}

std::string UnitTemplate::Text(int32_t number) const {
  const auto* value = Setting(number);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string{};
}

std::vector<std::string> UnitTemplate::TextList(int32_t number) const {
  const auto* value = Setting(number);
  const auto* list = value ? std::get_if<std::vector<std::string>>(value) : nullptr;
  return list ? *list : std::vector<std::string>{};
}

const PictureData* UnitTemplate::Picture(int32_t number) const {
  const auto* value = Setting(number);
  return value ? std::get_if<PictureData>(value) : nullptr;
}

const Font* UnitTemplate::FontSetting(int32_t number) const {
  const auto* value = Setting(number);
  return value ? std::get_if<Font>(value) : nullptr;
}

const UnitTemplate* WindowTemplate::Find(platform::UnitId unit) const {
  // The window itself is kept apart from its units, so its own unit id is tested first.
  if (unit == self.id) return &self;
  for (const auto& candidate : units) {
    if (candidate.id == unit) return &candidate;
  }
  return nullptr;
}

const WindowTemplate* ProgramTemplate::FindWindow(platform::WindowId id) const {
  for (const auto& window : windows) {
    if (window.id == id) return &window;
  }
  return nullptr;
}

}  // namespace runtime
