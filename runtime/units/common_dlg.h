// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "runtime/units/unit.h"

namespace runtime::units {

// A file dialog's settings as the program last wrote them. The unit is never shown; the
// open-common-dialog command runs the dialog from these and writes the outcome back.
class CommonDlgUnit final : public Unit {
 public:
  // Values of the kind property.
  static constexpr int32_t kOpen = 0;
  static constexpr int32_t kSave = 1;

  // OFN_* flags the yes/no settings stand for.
  static constexpr unsigned kOverwritePrompt = 0x2;
  static constexpr unsigned kNoChangeDir = 0x8;
  static constexpr unsigned kPathMustExist = 0x800;
  static constexpr unsigned kFileMustExist = 0x1000;
  static constexpr unsigned kCreatePrompt = 0x2000;

  CommonDlgUnit(Form& form, const UnitTemplate& spec);

  bool HasVisibleForm() const override { return false; }

  int32_t kind() const { return kind_; }
  // Texts are GBK, as the program wrote them; the filter is "description|pattern|...".
  const std::string& title() const { return title_; }
  const std::string& fileName() const { return file_name_; }
  const std::string& filter() const { return filter_; }
  int32_t filterIndex() const { return filter_index_; }
  const std::string& initialDirectory() const { return initial_directory_; }
  const std::string& defaultExtension() const { return default_extension_; }
  bool promptToCreate() const { return prompt_to_create_; }
  bool fileMustExist() const { return file_must_exist_; }
  bool confirmOverwrite() const { return confirm_overwrite_; }
  bool pathMustExist() const { return path_must_exist_; }
  bool keepCurrentDirectory() const { return keep_current_directory_; }
  // The yes/no settings as OFN_* flags.
  unsigned DialogFlags() const;

  // What a confirmed dialog leaves behind.
  void SetFileName(std::string gbk) { file_name_ = std::move(gbk); }
  void SetFilterIndex(int32_t index) { filter_index_ = index; }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override;

 private:
  template <std::string CommonDlgUnit::*Field>
  platform::TypedValue ReadText();
  template <std::string CommonDlgUnit::*Field>
  bool WriteText(const platform::TypedValue& value);
  template <int32_t CommonDlgUnit::*Field>
  platform::TypedValue ReadInteger();
  template <int32_t CommonDlgUnit::*Field>
  bool WriteInteger(const platform::TypedValue& value);
  template <bool CommonDlgUnit::*Field>
  platform::TypedValue ReadFlag();
  template <bool CommonDlgUnit::*Field>
  bool WriteFlag(const platform::TypedValue& value);

  int32_t kind_ = kOpen;
  std::string title_, file_name_, filter_, initial_directory_, default_extension_;
  int32_t filter_index_ = 0;
  bool prompt_to_create_ = false, file_must_exist_ = false, confirm_overwrite_ = false;
  bool path_must_exist_ = false, keep_current_directory_ = false;
};

}  // namespace runtime::units
