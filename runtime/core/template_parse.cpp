// SPDX-License-Identifier: MIT
#include "runtime/core/template_parse.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>

#include "runtime/core/gbk.h"
#include "runtime/core/template_schema.h"

namespace runtime {
namespace {

using nlohmann::json;

// Turns the three JSON files into a ProgramTemplate, stopping at the first error. ParseProgram
// reads the files and walks down through windows, units and settings; the path grows on the way,
// as in windows[0].units[2].id, and Fault puts it before the message. Shared readers handle the
// integers, texts and pictures met along the way. Which settings a unit may have, and how each is
// read, comes from the type's schema. Context only borrows the file set and the folder address, so
// it must not outlive the ParseProgram call.
struct Context {
  const ProgramFiles& files;
  const std::string& dataFolderUrl;
};

Error Fault(std::string where, std::string what) { return Error{where + ": " + what}; }

Result<int64_t> ParseInteger(const json& value, const std::string& where) {
  // JSON true and false count as 1 and 0, so on/off settings can be written either way.
  if (value.is_boolean()) return int64_t{value.get<bool>() ? 1 : 0};
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_string()) {
    // Colours and ids read best in hex: "0xdea314".
    const auto& text = value.get_ref<const std::string&>();
    int64_t number = 0;
    int base = 10;
    size_t start = 0;
    // Only the digits after the prefix go to from_chars, which does not accept 0x itself:
    // "0xdea314" is read from index 2 in base 16 and gives 14590740. A bare "0x" is too short for
    // this branch and fails below, as decimal reading stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      start = 2;
    }
    auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), number, base);
    // The whole text has to be consumed, so "12px" and " 12" are refused, and a number too large
    // for 64 bits comes back with an error code.
    if (error == std::errc{} && end == text.data() + text.size() && start < text.size()) return number;
  }
  return Fault(where, "not an integer");
}

Result<uint32_t> ParseId(const json& value, const std::string& where) {
  auto number = TRY(ParseInteger(value, where));
  // Accepts 1 to 4294967295. The range is tested on the 64-bit number, before the cast could wrap
  // 4294967296 round to 0.
  if (number <= 0 || number > std::numeric_limits<uint32_t>::max()) return Fault(where, "not an id");
  return static_cast<uint32_t>(number);
}

Result<std::string> ParseText(const Context& context, const json& value, const std::string& where) {
  if (!value.is_string()) return Fault(where, "not a text");
  std::string utf8 = value.get<std::string>();
  // The prefix is replaced before the conversion, so the folder address is converted along with
  // the rest: "{data}/a.htm" becomes the address, a slash and "a.htm".
  if (utf8.starts_with(kDataFolderPrefix)) {
    utf8 = context.dataFolderUrl + "/" + utf8.substr(kDataFolderPrefix.size());
  }
  return Utf8ToGbk(utf8);
}

Result<PictureData> ParsePicture(const Context& context, const json& value, const std::string& where) {
  if (!value.is_string()) return Fault(where, "not a picture file name");
  PictureData picture{value.get<std::string>(), nullptr};
  // Looking the file up here makes a missing picture a load error instead of an empty slot at run
  // time.
  picture.bytes = context.files.Get(picture.file);
  if (!picture.bytes) return Fault(where, "missing picture file " + picture.file);
  return picture;
}

Result<Font> ParseFont(const Context& context, const json& value, const std::string& where) {
  if (!value.is_object()) return Fault(where, "not a font");
  Font font;
  struct Field {
    const char* name;
    int32_t Font::*number;
  };
  // Pointers to members let one loop fill the numeric fields; a new one needs only a row here.
  static constexpr Field kNumbers[] = {
      {"height", &Font::height},           {"width", &Font::width},
      {"escapement", &Font::escapement},   {"orientation", &Font::orientation},
      {"weight", &Font::weight},           {"charSet", &Font::charSet},
      {"outPrecision", &Font::outPrecision}, {"clipPrecision", &Font::clipPrecision},
      {"quality", &Font::quality},         {"pitchAndFamily", &Font::pitchAndFamily},
  };
  for (const auto& field : kNumbers) {
    // The const operator[] requires the key to exist, so contains comes first; an absent field
    // keeps the default from Font, such as weight 400.
    if (value.contains(field.name)) {
      font.*field.number = static_cast<int32_t>(TRY(ParseInteger(value[field.name], where + "." + field.name)));
    }
  }
  font.italic = value.value("italic", 0) != 0;
  font.underline = value.value("underline", 0) != 0;
  font.strikeOut = value.value("strikeOut", 0) != 0;
  if (value.contains("faceName")) font.faceName = TRY(ParseText(context, value["faceName"], where + ".faceName"));
  return font;
}

Result<SettingValue> ParseSetting(const Context& context, const SettingSpec& spec, const json& value,
                                  const std::string& where) {
  switch (spec.kind) {
    case SettingKind::Integer:
      return SettingValue{TRY(ParseInteger(value, where))};
    case SettingKind::Text:
      return SettingValue{TRY(ParseText(context, value, where))};
    case SettingKind::TextList: {
      if (!value.is_array()) return Fault(where, "not a list of texts");
      std::vector<std::string> items;
      for (const auto& item : value) items.push_back(TRY(ParseText(context, item, where)));
      return SettingValue{std::move(items)};
    }
    case SettingKind::Picture:
      return SettingValue{TRY(ParsePicture(context, value, where))};
    case SettingKind::Font:
      return SettingValue{TRY(ParseFont(context, value, where))};
  }
  return Fault(where, "unknown setting kind");
}

// The caller has to pass a JSON object, since value() throws on other types. Keys this function
// does not know are ignored at the top level, while unknown settings are errors.
Result<UnitTemplate> ParseUnit(const Context& context, const json& unit, const TypeSchema& schema,
                               const std::string& where) {
  UnitTemplate result;
  result.type = schema.code;
  result.name = unit.contains("name") ? TRY(ParseText(context, unit["name"], where + ".name")) : std::string{};
  // A missing id becomes JSON null, which ParseInteger refuses, so the id is mandatory and the
  // error carries its path.
  result.id = static_cast<platform::UnitId>(TRY(ParseId(unit.value("id", json{}), where + ".id")));
  if (unit.contains("parent")) {
    result.parent = static_cast<platform::UnitId>(TRY(ParseId(unit["parent"], where + ".parent")));
  }
  struct Field {
    const char* name;
    int32_t UnitTemplate::*number;
  };
  static constexpr Field kGeometry[] = {{"left", &UnitTemplate::left},
                                        {"top", &UnitTemplate::top},
                                        {"width", &UnitTemplate::width},
                                        {"height", &UnitTemplate::height},
                                        {"pointer", &UnitTemplate::pointer}};
  for (const auto& field : kGeometry) {
    if (unit.contains(field.name)) {
      result.*field.number = static_cast<int32_t>(TRY(ParseInteger(unit[field.name], where + "." + field.name)));
    }
  }
  result.visible = TRY(ParseInteger(unit.value("visible", json(true)), where + ".visible")) != 0;
  result.disabled = TRY(ParseInteger(unit.value("disabled", json(false)), where + ".disabled")) != 0;
  result.tabStop = TRY(ParseInteger(unit.value("tabStop", json(false)), where + ".tabStop")) != 0;
  if (unit.contains("tag")) result.tag = TRY(ParseText(context, unit["tag"], where + ".tag"));
  if (unit.contains("settings")) {
    const auto& settings = unit["settings"];
    if (!settings.is_object()) return Fault(where, "settings are not an object");
    for (const auto& [name, value] : settings.items()) {
      const SettingSpec* spec = schema.Find(name);
      if (spec == nullptr) return Fault(where, "unknown setting " + name + " of " + std::string(schema.name));
      // Stored by property number, not by name, because that is what the UnitTemplate getters
      // search for.
      result.settings[spec->number] = TRY(ParseSetting(context, *spec, value, where + "." + name));
    }
  }
  return result;
}

Result<WindowTemplate> ParseWindow(const Context& context, const json& window, const std::string& where) {
  if (!window.is_object()) return Fault(where, "not an object");
  WindowTemplate result;
  result.id = static_cast<platform::WindowId>(TRY(ParseId(window.value("id", json{}), where + ".id")));
  // The window is read as a unit from a copy of its own object. There "id" is the window id, so
  // "unitId" takes its place, and "parent" goes because a window has none. With id 5 and unitId 9,
  // result.id is 5 and result.self.id is 9.
  json self = window;
  self["id"] = window.value("unitId", json{});
  self.erase("parent");
  result.self = TRY(ParseUnit(context, self, *SchemaByCode(platform::TypeCode::Window), where));

  // value() returns by value; binding it to a const reference keeps the temporary alive to the end
  // of the function.
  const auto& units = window.value("units", json::array());
  if (!units.is_array()) return Fault(where, "units are not a list");
  for (size_t i = 0; i < units.size(); ++i) {
    std::string unit_where = where + ".units[" + std::to_string(i) + "]";
    const auto& unit = units[i];
    if (!unit.is_object()) return Fault(unit_where, "not an object");
    std::string type = unit.value("type", std::string{});
    const TypeSchema* schema = SchemaByName(type);
    // SchemaByName knows the window type too, but a window may not be nested as a unit.
    if (schema == nullptr || schema->code == platform::TypeCode::Window) {
      return Fault(unit_where, "unknown unit type " + type);
    }
    result.units.push_back(TRY(ParseUnit(context, unit, *schema, unit_where)));
  }

  const auto& menu = window.value("menu", json::array());
  for (size_t i = 0; i < menu.size(); ++i) {
    std::string item_where = where + ".menu[" + std::to_string(i) + "]";
    const auto& item = menu[i];
    MenuItemTemplate entry;
    entry.caption = TRY(ParseText(context, item.value("caption", json("")), item_where + ".caption"));
    entry.id = static_cast<platform::UnitId>(TRY(ParseId(item.value("id", json{}), item_where + ".id")));
    entry.level = static_cast<int32_t>(TRY(ParseInteger(item.value("level", json(0)), item_where + ".level")));
    entry.flags = static_cast<uint32_t>(TRY(ParseInteger(item.value("flags", json(0)), item_where + ".flags")));
    entry.shortcut = item.value("shortcut", std::string{});
    entry.routine = item.value("routine", std::string{});
    result.menu.push_back(std::move(entry));
  }

  const auto& bindings = window.value("bindings", json::array());
  for (size_t i = 0; i < bindings.size(); ++i) {
    std::string binding_where = where + ".bindings[" + std::to_string(i) + "]";
    const auto& binding = bindings[i];
    Binding entry;
    entry.unit = static_cast<platform::UnitId>(TRY(ParseId(binding.value("unit", json{}), binding_where + ".unit")));
    // Level and flags above default to 0, but an event must be given: a missing key yields null,
    // which ParseInteger refuses.
    entry.event = static_cast<int32_t>(TRY(ParseInteger(binding.value("event", json{}), binding_where + ".event")));
    entry.routine = binding.value("routine", std::string{});
    result.bindings.push_back(std::move(entry));
  }
  return result;
}

Result<std::vector<Constant>> ParsePool(const Context& context, const json& pool) {
  if (!pool.is_array()) return Fault("pool", "not a list");
  std::vector<Constant> result;
  for (size_t i = 0; i < pool.size(); ++i) {
    std::string where = "pool[" + std::to_string(i) + "]";
    const auto& entry = pool[i];
    Constant constant;
    constant.name = entry.value("name", std::string{});
    // The first key found decides the type, so an entry with both text and bytes is read as text.
    if (entry.contains("text")) {
      constant.type = platform::TypeCode::Text;
      constant.bytes = TRY(ParseText(context, entry["text"], where));
    } else if (entry.contains("bytes")) {
      constant.type = platform::TypeCode::ByteSet;
      if (!entry["bytes"].is_string()) return Fault(where, "bytes are not a string");
      constant.bytes = entry["bytes"].get<std::string>();
    } else if (entry.contains("double") && entry["double"].is_number()) {
      constant.type = platform::TypeCode::Double;
      constant.number = entry["double"].get<double>();
    } else {
      return Fault(where, "neither text, bytes nor double");
    }
    result.push_back(std::move(constant));
  }
  return result;
}

Result<json> ReadJson(const ProgramFiles& files, const char* path) {
  auto bytes = files.Get(path);
  if (!bytes) return Error{std::string(path) + ": missing"};
  // The last argument turns exceptions off, so a syntax error gives a discarded value to test for.
  json document = json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (document.is_discarded()) return Error{std::string(path) + ": not valid JSON"};
  return document;
}

}  // namespace

Result<ProgramTemplate> ParseProgram(const ProgramFiles& files, const std::string& dataFolderUrl) {
  Context context{files, dataFolderUrl};
  ProgramTemplate program;

  json window_file = TRY(ReadJson(files, kWindowTemplateFile));
  const auto& windows = window_file.value("windows", json::array());
  if (!windows.is_array()) return Error{"window.json: windows are not a list"};
  for (size_t i = 0; i < windows.size(); ++i) {
    program.windows.push_back(TRY(ParseWindow(context, windows[i], "windows[" + std::to_string(i) + "]")));
  }

  program.pool = TRY(ParsePool(context, TRY(ReadJson(files, kConstantPoolFile))));

  json resources = TRY(ReadJson(files, kResourcesFile));
  if (resources.contains("icon")) {
    const auto& icon = resources["icon"];
    program.iconName = icon.value("name", std::string{});
    std::string file = icon.value("file", std::string{});
    // An icon entry is optional, but once present it must name an existing file.
    program.icon = files.Get(file);
    if (!program.icon) return Error{"resources.json: missing icon file " + file};
  }
  if (resources.contains("version") && resources["version"].is_object()) {
    for (const auto& [key, value] : resources["version"].items()) {
      // Entries that are not texts are skipped without an error. The texts stay in UTF-8, without
      // the GBK conversion.
      if (value.is_string()) program.version.fields[key] = value.get<std::string>();
    }
  }
  return program;
}

}  // namespace runtime
