// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "runtime/core/program_files.h"
#include "runtime/core/result.h"
#include "runtime/core/template_model.h"

namespace runtime {

inline constexpr const char* kWindowTemplateFile = "window.json";
inline constexpr const char* kConstantPoolFile = "pool.json";
inline constexpr const char* kResourcesFile = "resources.json";

// A text of the template or pool that starts with this prefix names a file shipped with the
// program: the prefix becomes the file address of the program's data folder.
inline constexpr std::string_view kDataFolderPrefix = "{data}/";

// Reads the template, the constant pool and the resources: syntax, unit types and their
// settings, pictures present. Cross-references are Validate's.
Result<ProgramTemplate> ParseProgram(const ProgramFiles& files, const std::string& dataFolderUrl);

}  // namespace runtime
