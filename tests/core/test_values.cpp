// SPDX-License-Identifier: MIT
// Texts, byte sets, runtime memory and the core text commands.
#include <gtest/gtest.h>

#include <string>

#include "platform/Services.h"
#include "runtime/commands/commands.h"
#include "runtime/core/fatal.h"
#include "runtime/core/gbk.h"
#include "runtime/core/memory.h"
#include "runtime/core/values.h"

namespace {

using platform::CoreCommand;
using platform::TypedValue;

// Checks the GBK conversions, the core text commands, the counting allocator and the wording of
// the fatal box. The command tests run in this fixture: SetUp registers the commands and notes how
// many runtime blocks are live, and TearDown demands the same number again. A test must therefore
// free both the blocks it makes and those a command returns to it.
class TextCommands : public testing::Test {
 protected:
  void SetUp() override {
    runtime::RegisterTextCommands();
    // Counted after registration, so anything registration itself allocates is not taken for a
    // leak.
    blocks_ = runtime::LiveBlocks();
  }
  void TearDown() override { EXPECT_EQ(runtime::LiveBlocks(), blocks_) << "a block was not released"; }
  int64_t blocks_ = 0;
};

TEST(Gbk, ConvertsBothWays) {
  EXPECT_EQ(runtime::Utf8ToGbk("笔记是否保存？"), "\xB1\xCA\xBC\xC7\xCA\xC7\xB7\xF1\xB1\xA3\xB4\xE6\xA3\xBF");
  EXPECT_EQ(runtime::GbkToUtf8("\xCB\xCE\xCC\xE5"), "宋体");
  EXPECT_EQ(runtime::GbkToUtf8("abc"), "abc");
}

TEST(Gbk, UntrustedBytesAlwaysConvert) {
  struct Case {
    std::string gbk;
    std::string utf8;
  };
  // The literal is split after \xFF because a following b would be read as another hex digit. The
  // last case gives its length, 3, or the text would end at the zero byte.
  const Case cases[] = {
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},  // not a lead byte
      {"ab\xB1", "ab\xEF\xBF\xBD"},        // a character cut at the end
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::GbkToUtf8(c.gbk), c.utf8);
  // The euro sign becomes the single byte 80; the emoji, four bytes in UTF-8, becomes one question
  // mark, not four.
  EXPECT_EQ(runtime::Utf8ToGbk("€😀x"), "\x80?x");
}

TEST_F(TextCommands, ToTextStopsAtTheFirstZeroByte) {
  struct Case {
    std::string bytes;
    const char* text;  // nullptr: absent
  };
  const Case cases[] = {
      {"abc", "abc"},
      {std::string("ab\0cd", 5), "ab"},
      {std::string("\0abc", 4), nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    // The test owns this set and the text made from it, so both are freed below. Freeing the null
    // result of the last two cases is allowed.
    platform::ByteSet* set = runtime::NewByteSet({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()});
    TypedValue text = platform::CallCoreCommand(CoreCommand::ToText, {TypedValue::Bytes(set)});
    if (c.text == nullptr) {
      EXPECT_EQ(text.AsText(), nullptr);
    } else {
      ASSERT_NE(text.AsText(), nullptr);
      EXPECT_STREQ(text.AsText(), c.text);
    }
    platform::RuntimeFree(text.AsText());
    platform::RuntimeFree(set);
  }
}

TEST_F(TextCommands, ToBytesDropsTheTerminatingZero) {
  TypedValue bytes = platform::CallCoreCommand(CoreCommand::ToBytes, {TypedValue::Text("宋体")});
  ASSERT_NE(bytes.AsBytes(), nullptr);
  EXPECT_EQ(bytes.AsBytes()->marker, 1);
  // The length leaves out the terminator: 6 for these two characters in UTF-8.
  EXPECT_EQ(bytes.AsBytes()->length, static_cast<int32_t>(std::string("宋体").size()));
  platform::RuntimeFree(bytes.AsBytes());
  // Empty and absent text both give null, not a set of length 0, so there is nothing to free.
  EXPECT_EQ(platform::CallCoreCommand(CoreCommand::ToBytes, {TypedValue::Text("")}).AsBytes(), nullptr);
  EXPECT_EQ(platform::CallCoreCommand(CoreCommand::ToBytes, {TypedValue::Text(nullptr)}).AsBytes(), nullptr);
}

TEST_F(TextCommands, TextLengthCountsBytes) {
  std::string two_chinese = runtime::Utf8ToGbk("新闻");
  EXPECT_EQ(platform::CallCoreCommand(CoreCommand::TextLength, {TypedValue::Text(two_chinese.c_str())}).AsInteger(), 4);
  EXPECT_EQ(platform::CallCoreCommand(CoreCommand::TextLength, {TypedValue::Text("abc")}).AsInteger(), 3);
  EXPECT_EQ(platform::CallCoreCommand(CoreCommand::TextLength, {TypedValue::Text(nullptr)}).AsInteger(), 0);
}

TEST_F(TextCommands, ToNumberOfAnAddressIsZeroOnlyForNone) {
  // Only lends its address; nothing is called through it.
  int target = 0;
  EXPECT_EQ(platform::CallCoreCommand(CoreCommand::ToNumber, {TypedValue::Routine(nullptr)}).AsDouble(), 0.0);
  EXPECT_GT(platform::CallCoreCommand(CoreCommand::ToNumber, {TypedValue::Routine(&target)}).AsDouble(), 0.0);
  // Low 32 bits zero is still an address in a 64-bit build.
  TypedValue high_only{0x100000000ull, platform::TypeCode::RoutineAddress};
  EXPECT_GT(platform::CallCoreCommand(CoreCommand::ToNumber, {high_only}).AsDouble(), 0.0);
}

TEST(RuntimeMemory, CountsEveryBlock) {
  int64_t before = runtime::LiveBlocks();
  // A request for zero bytes still counts as a live block and has to be freed.
  void* a = platform::RuntimeAlloc(0);
  char* b = runtime::NewText("x");
  EXPECT_EQ(runtime::LiveBlocks(), before + 2);
  platform::RuntimeFree(a);
  platform::RuntimeFree(b);
  platform::RuntimeFree(nullptr);
  EXPECT_EQ(runtime::LiveBlocks(), before);
}

TEST(RuntimeMemory, FailedAllocationIsFatal) {
  // Runs in a child process, so the fatal exit does not end the test run. The pattern accepts any
  // byte count.
  EXPECT_EXIT(platform::RuntimeAlloc(SIZE_MAX / 2), testing::ExitedWithCode(255),
              "运行时出错!\n\n错误信息：分配 [0-9]+ 字节内存失败!");
}

TEST(FatalBox, ShowsTheCodeOnlyWhenThereIsOne) {
  EXPECT_EQ(runtime::FatalBoxText("载入启动窗口失败", std::nullopt), "运行时出错!\n\n错误信息：载入启动窗口失败");
  EXPECT_EQ(runtime::FatalBoxText("调用DLL命令后发现堆栈错误", 6),
            "运行时出错!\n\n错误代码：6\n\n错误信息：调用DLL命令后发现堆栈错误");
}

}  // namespace
