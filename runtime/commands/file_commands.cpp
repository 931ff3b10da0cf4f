// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/commands/commands.h"
#include "runtime/core/gbk.h"
#include "runtime/core/registry.h"
#include "runtime/core/values.h"

namespace runtime {
namespace {

using platform::TypedValue;

// The program names files in GBK; Linux names them in UTF-8. A name that is not valid GBK
// still converts (with U+FFFD), so it simply names no file.
std::string PathOf(const TypedValue& name) { return GbkToUtf8(TextOf(name)); }

// A byte set's length is a 32-bit count.
constexpr size_t kLargestByteSet = std::numeric_limits<int32_t>::max();

// Nothing when the file cannot be opened or read to its end.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  if (ok && info.st_size > 0 && static_cast<uint64_t>(info.st_size) <= kLargestByteSet) {
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  // Read to the end rather than trusting the size: files such as those in /proc report none.
  uint8_t chunk[64 * 1024];
  while (ok) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (bytes.size() + static_cast<size_t>(got) > kLargestByteSet) ok = false;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  return ok;
}

// file name -> the whole file as a new byte set; absent when it is empty or cannot be read.
TypedValue ReadFileBytes(int32_t count, const TypedValue* args) {
  TypedValue name = ArgumentAt(count, args, 0);
  if (TextOf(name).empty()) return TypedValue::Bytes(nullptr);
  std::vector<uint8_t> bytes;
  if (!ReadWhole(PathOf(name), bytes)) return TypedValue::Bytes(nullptr);
  return TypedValue::Bytes(NewByteSetOrAbsent(bytes));
}

// file name, bytes -> logical. Writes into the path itself, created or truncated, so an
// existing file keeps its inode, owner and permissions.
TypedValue WriteBytesToFile(int32_t count, const TypedValue* args) {
  TypedValue name = ArgumentAt(count, args, 0);
  if (TextOf(name).empty()) return TypedValue::Logical(false);
  TypedValue value = ArgumentAt(count, args, 1);
  std::span<const uint8_t> bytes;
  if (value.type == platform::TypeCode::ByteSet) bytes = BytesOf(value.AsBytes());

  int fd = ::open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return TypedValue::Logical(false);
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) ok = false;
    else done += static_cast<size_t>(wrote);
  }
  // A delayed write error (a full disk, a network file system) shows only here.
  if (::close(fd) != 0 && errno != EINTR) ok = false;
  return TypedValue::Logical(ok);
}

}  // namespace

void RegisterFileCommands() {
  RegisterCoreCommand(platform::CoreCommand::ReadFileBytes, ReadFileBytes);
  RegisterCoreCommand(platform::CoreCommand::WriteBytesToFile, WriteBytesToFile);
}

}  // namespace runtime
