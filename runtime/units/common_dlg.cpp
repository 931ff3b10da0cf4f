// SPDX-License-Identifier: MIT
#include "runtime/units/common_dlg.h"

#include "platform/Properties.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {

using platform::TypedValue;
namespace property = platform::property::common_dlg;

namespace {
// Holds the settings of a file dialog as properties of a unit. The constructor copies starting
// values from the template, using N to turn property identifiers into the integer keys it is asked
// by. After that, reads and writes go through small accessors generated per field, which the table
// in OwnProperties ties to their properties. DialogFlags condenses the five yes-or-no settings
// into one bit mask.
int32_t N(platform::Property property) { return static_cast<int32_t>(property); }
}  // namespace

// Flags are stored as true for any nonzero template value, the same rule WriteFlag applies later,
// so both routes agree.
CommonDlgUnit::CommonDlgUnit(Form& form, const UnitTemplate& spec)
    : Unit(form, spec),
      kind_(static_cast<int32_t>(spec.Integer(N(property::Kind), kOpen))),
      title_(spec.Text(N(property::Title))),
      file_name_(spec.Text(N(property::FileName))),
      filter_(spec.Text(N(property::Filter))),
      initial_directory_(spec.Text(N(property::InitialDirectory))),
      default_extension_(spec.Text(N(property::DefaultExtension))),
      filter_index_(static_cast<int32_t>(spec.Integer(N(property::FilterIndex)))),
      prompt_to_create_(spec.Integer(N(property::PromptToCreate)) != 0),
      file_must_exist_(spec.Integer(N(property::FileMustExist)) != 0),
      confirm_overwrite_(spec.Integer(N(property::ConfirmOverwrite)) != 0),
      path_must_exist_(spec.Integer(N(property::PathMustExist)) != 0),
      keep_current_directory_(spec.Integer(N(property::KeepCurrentDirectory)) != 0) {}

// Built afresh from the fields at each call, so a property written in between shows up in the next
// result. With just file_must_exist_ and path_must_exist_ set, it returns kFileMustExist |
// kPathMustExist.
unsigned CommonDlgUnit::DialogFlags() const {
  unsigned flags = 0;
  if (prompt_to_create_) flags |= kCreatePrompt;
  if (file_must_exist_) flags |= kFileMustExist;
  if (confirm_overwrite_) flags |= kOverwritePrompt;
  if (path_must_exist_) flags |= kPathMustExist;
  if (keep_current_directory_) flags |= kNoChangeDir;
  return flags;
}

// The field is a template argument, so each instantiation is an ordinary member function without
// extra parameters, which the property table can name at compile time.
template <std::string CommonDlgUnit::*Field>
TypedValue CommonDlgUnit::ReadText() {
  return NewTextValue(this->*Field);
}

template <std::string CommonDlgUnit::*Field>
bool CommonDlgUnit::WriteText(const TypedValue& value) {
  auto text = TextOf(value);
  // A value without a text form is refused, and the field keeps what it had.
  if (!text) return false;
  // Moving is fine here because the optional is local and not used again.
  this->*Field = std::move(*text);
  return true;
}

template <int32_t CommonDlgUnit::*Field>
TypedValue CommonDlgUnit::ReadInteger() {
  return TypedValue::Integer(this->*Field);
}

// Serves both kind_ and filter_index_. False means the value had no integer form and nothing was
// stored; otherwise the integer is stored as it comes.
template <int32_t CommonDlgUnit::*Field>
bool CommonDlgUnit::WriteInteger(const TypedValue& value) {
  auto integer = IntegerOf(value);
  if (!integer) return false;
  this->*Field = *integer;
  return true;
}

template <bool CommonDlgUnit::*Field>
TypedValue CommonDlgUnit::ReadFlag() {
  return TypedValue::Logical(this->*Field);
}

template <bool CommonDlgUnit::*Field>
bool CommonDlgUnit::WriteFlag(const TypedValue& value) {
  auto integer = IntegerOf(value);
  if (!integer) return false;
  // Accepts any integer, not just 0 and 1: writing 2 or -1 stores true, which ReadFlag then
  // returns as a logical value.
  this->*Field = *integer != 0;
  return true;
}

std::span<const Unit::PropertyEntry> CommonDlgUnit::OwnProperties() const {
  using U = CommonDlgUnit;
  // Static storage matters: the returned span points into this array and must stay valid after the
  // call. One table serves all instances, since its entries name member functions rather than
  // objects. A new setting needs its entry here as well as its initializer in the constructor.
  static constexpr PropertyEntry kProperties[] = {
      UnitProperty<U, &U::ReadInteger<&U::kind_>, &U::WriteInteger<&U::kind_>>(property::Kind),
      UnitProperty<U, &U::ReadText<&U::title_>, &U::WriteText<&U::title_>>(property::Title),
      UnitProperty<U, &U::ReadText<&U::file_name_>, &U::WriteText<&U::file_name_>>(property::FileName),
      UnitProperty<U, &U::ReadText<&U::filter_>, &U::WriteText<&U::filter_>>(property::Filter),
      UnitProperty<U, &U::ReadInteger<&U::filter_index_>, &U::WriteInteger<&U::filter_index_>>(property::FilterIndex),
      UnitProperty<U, &U::ReadText<&U::initial_directory_>, &U::WriteText<&U::initial_directory_>>(
          property::InitialDirectory),
      UnitProperty<U, &U::ReadText<&U::default_extension_>, &U::WriteText<&U::default_extension_>>(
          property::DefaultExtension),
      UnitProperty<U, &U::ReadFlag<&U::prompt_to_create_>, &U::WriteFlag<&U::prompt_to_create_>>(
          property::PromptToCreate),
      UnitProperty<U, &U::ReadFlag<&U::file_must_exist_>, &U::WriteFlag<&U::file_must_exist_>>(
          property::FileMustExist),
      UnitProperty<U, &U::ReadFlag<&U::confirm_overwrite_>, &U::WriteFlag<&U::confirm_overwrite_>>(
          property::ConfirmOverwrite),
      UnitProperty<U, &U::ReadFlag<&U::path_must_exist_>, &U::WriteFlag<&U::path_must_exist_>>(
          property::PathMustExist),
      UnitProperty<U, &U::ReadFlag<&U::keep_current_directory_>, &U::WriteFlag<&U::keep_current_directory_>>(
          property::KeepCurrentDirectory),
  };
  return kProperties;
}

// Links the type code to this class.
REGISTER_UNIT_TYPE(platform::TypeCode::CommonDlg, CommonDlgUnit)

}  // namespace runtime::units
