// SPDX-License-Identifier: MIT
// ReadFileBytes and WriteBytesToFile on a folder of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/Services.h"
#include "runtime/commands/commands.h"
#include "runtime/core/gbk.h"
#include "runtime/core/memory.h"
#include "runtime/core/values.h"

namespace {

namespace fs = std::filesystem;
using platform::CoreCommand;
using platform::TypedValue;

const std::string kZeros("a\0b\0\0c\xff", 7);

class FileCommands : public testing::Test {
 protected:
  void SetUp() override {
    runtime::RegisterFileCommands();
    dir_ = fs::temp_directory_path() / ("corvalen-files-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    blocks_ = runtime::LiveBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(runtime::LiveBlocks(), blocks_) << "a block was not released";
    fs::remove_all(dir_);
  }

  // The program's name for a file in the folder: GBK, as the program holds texts.
  std::string Name(const std::string& utf8) const { return runtime::Utf8ToGbk((dir_ / utf8).string()); }

  // The bytes read, or nothing for an absent byte set.
  static std::optional<std::string> Read(const std::string& gbk) {
    TypedValue bytes = platform::CallCoreCommand(CoreCommand::ReadFileBytes, {TypedValue::Text(gbk.c_str())});
    EXPECT_EQ(bytes.type, platform::TypeCode::ByteSet);
    if (bytes.AsBytes() == nullptr) return std::nullopt;
    EXPECT_EQ(bytes.AsBytes()->marker, 1);
    auto span = runtime::BytesOf(bytes.AsBytes());
    std::string read(span.begin(), span.end());
    platform::RuntimeFree(bytes.AsBytes());
    return read;
  }

  // Writes `bytes`, or an absent byte set for nothing.
  static bool Write(const std::string& gbk, const std::optional<std::string>& bytes) {
    platform::ByteSet* set = nullptr;
    if (bytes) set = runtime::NewByteSet({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
    TypedValue done = platform::CallCoreCommand(CoreCommand::WriteBytesToFile,
                                                {TypedValue::Text(gbk.c_str()), TypedValue::Bytes(set)});
    platform::RuntimeFree(set);
    EXPECT_EQ(done.type, platform::TypeCode::Logical);
    return done.AsLogical();
  }

  void Put(const std::string& utf8, const std::string& bytes) {
    std::ofstream(dir_ / utf8, std::ios::binary) << bytes;
  }
  std::string Contents(const std::string& utf8) {
    std::ifstream in(dir_ / utf8, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  fs::path dir_;
  int64_t blocks_ = 0;
};

TEST_F(FileCommands, ReadsTheWholeFileOrNothing) {
  std::string large(200000, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 256);
  Put("zeros.bin", kZeros);
  Put("large.bin", large);
  Put("empty.txt", "");
  Put("笔记.txt", "\xD6\xD0");
  fs::create_directory(dir_ / "folder");

  struct Case {
    std::string name;                    // GBK
    std::optional<std::string> content;  // nothing: absent
  };
  const Case cases[] = {
      {"", std::nullopt},
      {Name("missing.txt"), std::nullopt},
      {Name("folder"), std::nullopt},
      {Name("empty.txt"), std::nullopt},
      {Name("zeros.bin"), kZeros},
      {Name("large.bin"), large},  // more than one read's worth
      {Name("笔记.txt"), "\xD6\xD0"},  // a GBK name finds its UTF-8 file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(runtime::GbkToUtf8(c.name));
    auto read = Read(c.name);
    ASSERT_EQ(read.has_value(), c.content.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.content);
    }
  }
}

TEST_F(FileCommands, WritesExactlyTheBytesIntoTheFileItself) {
  struct Case {
    const char* file;
    const char* before;  // nullptr: no file there
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"new.bin", nullptr, kZeros},
      {"longer.txt", "a much longer note than the new one", std::string("short")},
      {"emptied.txt", "old", std::string()},
      {"absent.txt", "old", std::nullopt},
      {"created-empty.txt", nullptr, std::nullopt},
      {"笔记.txt", nullptr, std::string("\xD6\xD0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ino_t inode = 0;
    if (c.before != nullptr) {
      Put(c.file, c.before);
      fs::permissions(dir_ / c.file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      struct stat info {};
      ASSERT_EQ(stat((dir_ / c.file).c_str(), &info), 0);
      inode = info.st_ino;
    }
    EXPECT_TRUE(Write(Name(c.file), c.bytes));
    EXPECT_EQ(Contents(c.file), c.bytes.value_or(""));
    if (c.before != nullptr) {
      // Truncated in place: the same file, its permissions kept.
      struct stat info {};
      ASSERT_EQ(stat((dir_ / c.file).c_str(), &info), 0);
      EXPECT_EQ(info.st_ino, inode);
      EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
  }
}

TEST_F(FileCommands, AWriteThatCannotOpenTouchesNothing) {
  fs::create_directory(dir_ / "folder");
  const std::string names[] = {"", Name("nowhere/note.txt"), Name("folder")};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Write(name, std::string("note")));
  }
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileCommands, AWriteThatFailsPartWayIsFalse) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_FALSE(Write("/dev/full", std::string("note")));
}

}  // namespace
