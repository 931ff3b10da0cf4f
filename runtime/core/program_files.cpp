// SPDX-License-Identifier: MIT
#include "runtime/core/program_files.h"

namespace runtime {

// Keeps files in memory under their paths, starting with copies of the embedded ones. Paths are
// compared byte for byte, with no normalising. Contents are shared and immutable, so a caller
// holding the result of Get keeps it valid after Put or Remove.
ProgramFiles ProgramFiles::FromEmbedded(std::span<const EmbeddedFile> files) {
  ProgramFiles result;
  for (const auto& file : files) {
    result.Put(file.path, std::vector<uint8_t>(file.data, file.data + file.size));
  }
  return result;
}

void ProgramFiles::Put(std::string path, std::vector<uint8_t> bytes) {
  files_[std::move(path)] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

void ProgramFiles::Put(std::string path, std::string_view text) {
  Put(std::move(path), std::vector<uint8_t>(text.begin(), text.end()));
}

void ProgramFiles::Remove(const std::string& path) { files_.erase(path); }

std::shared_ptr<const std::vector<uint8_t>> ProgramFiles::Get(const std::string& path) const {
  auto found = files_.find(path);
  return found == files_.end() ? nullptr : found->second;
}

// A missing file and an empty one both give an empty string; Get tells them apart.
std::string ProgramFiles::Text(const std::string& path) const {
  auto bytes = Get(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string{};
}

}  // namespace runtime
