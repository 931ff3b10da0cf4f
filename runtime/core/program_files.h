// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The program's data files (template, pool, pictures, icon), by their path in the template
// folder. The executable carries them embedded; tests start the runtime on altered copies.
namespace runtime {

struct EmbeddedFile {
  const char* path;
  const unsigned char* data;
  size_t size;
};

class ProgramFiles {
 public:
  ProgramFiles() = default;
  static ProgramFiles FromEmbedded(std::span<const EmbeddedFile> files);

  void Put(std::string path, std::vector<uint8_t> bytes);
  void Put(std::string path, std::string_view text);
  void Remove(const std::string& path);
  // Absent when there is no such file.
  std::shared_ptr<const std::vector<uint8_t>> Get(const std::string& path) const;
  std::string Text(const std::string& path) const;

 private:
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files_;
};

// The files built into this executable (defined by the build).
std::span<const EmbeddedFile> EmbeddedProgramFiles();

}  // namespace runtime
