// SPDX-License-Identifier: MIT
// The ticker's arithmetic, driven through the program's own routines.
#include <gtest/gtest.h>

#include "app/routines.h"
#include "runtime/core/memory.h"
#include "tests/app/fake_runtime.h"

namespace {

using platform::UnitId;
using platform::WindowId;

class Ticker : public testing::Test {
 protected:
  void SetUp() override {
    fake::LoadShippedPool();
    bar_.integers[2] = 625;
    strip_.integers[0] = 3;
    strip_.integers[2] = 24;
    runtime::RegisterUnit(WindowId::Start, UnitId::背景条, &bar_);
    runtime::RegisterUnit(WindowId::Start, UnitId::滚动条, &strip_);
    runtime::RegisterUnit(WindowId::Start, UnitId::控制时钟, &clock_);
    blocks_ = runtime::LiveBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(runtime::LiveBlocks(), blocks_) << "a routine kept a block it received";
    for (UnitId unit : {UnitId::背景条, UnitId::滚动条, UnitId::控制时钟}) runtime::UnregisterUnit(WindowId::Start, unit);
  }
  void Start(const char* text, int interval, int step) { StartTicker(text, interval, step); }
  int Left() { return strip_.integers[0]; }
  int Width() { return strip_.integers[2]; }
  int Interval() { return clock_.integers[8]; }
  // The ticks after which the strip stands where the first tick put it again.
  int TicksOfOnePass() {
    OnTickerTimer();
    int first = Left();
    for (int ticks = 1; ticks < 100000; ++ticks) {
      OnTickerTimer();
      if (Left() == first) return ticks;
    }
    return -1;
  }

  fake::Unit bar_{platform::TypeCode::ShapeBox};
  fake::Unit strip_{platform::TypeCode::Label};
  fake::Unit clock_{platform::TypeCode::Timer};
  int64_t blocks_ = 0;
};

TEST_F(Ticker, DefaultsReplaceNonPositiveIntervalAndStep) {
  struct Case {
    int interval, step;
    int expected_interval, expected_step;
  };
  const Case cases[] = {{0, 2, 50, 2}, {-1, 0, 50, 1}, {30, 5, 30, 5}, {50, -3, 50, 1}};
  for (const auto& c : cases) {
    Start("abc", c.interval, c.step);
    EXPECT_EQ(Interval(), c.expected_interval);
    int before = Left();
    OnTickerTimer();
    EXPECT_EQ(before - Left(), c.expected_step);
  }
}

TEST_F(Ticker, StartPlacesTheStripBeyondTheBarAndSizesItByBytes) {
  struct Case {
    std::string text;
    int width;
  };
  const Case cases[] = {
      {"abc", 18},
      {"\xD0\xC2\xCE\xC5", 24},  // two Chinese characters, 4 GBK bytes
      {"", 0},
  };
  for (const auto& c : cases) {
    Start(c.text.c_str(), 0, 2);
    EXPECT_EQ(Left(), 625);
    EXPECT_EQ(Width(), c.width);
    EXPECT_EQ(strip_.texts[8], c.text);
  }
  Start(nullptr, 0, 2);
  EXPECT_EQ(Width(), 0);
  EXPECT_EQ(strip_.texts[8], "");
  // The clock is started last, once the strip stands ready.
  EXPECT_EQ(clock_.writes.back(), std::make_pair(8, 50));
}

TEST_F(Ticker, APassOfATenByteText) {
  Start("0123456789", 0, 2);
  std::vector<int> lefts;
  for (int tick = 0; tick < 344; ++tick) {
    OnTickerTimer();
    lefts.push_back(Left());
  }
  EXPECT_EQ(lefts.front(), 623);
  EXPECT_EQ(lefts[342], -61);  // -61 + 60 = -1: the next tick wraps
  EXPECT_EQ(lefts[343], 623);  // the wrapping tick also moves it
  Start("0123456789", 0, 2);
  EXPECT_EQ(TicksOfOnePass(), 343);
}

TEST_F(Ticker, TheWrapTestIncludesEquality) {
  Start("0123456789", 0, 2);  // width 60
  strip_.integers[0] = -60;   // right edge exactly on the bar's left edge
  OnTickerTimer();
  EXPECT_EQ(Left(), 623);
  strip_.integers[0] = -59;  // one pixel still inside: moved once more first
  OnTickerTimer();
  EXPECT_EQ(Left(), -61);
}

TEST_F(Ticker, TheEmptyTextStillRuns) {
  Start("", 0, 2);
  EXPECT_EQ(TicksOfOnePass(), 313);
}

TEST_F(Ticker, AVeryLongTextIsCappedAndStillWraps) {
  std::string text(6000, 'x');
  Start(text.c_str(), 0, 2);
  EXPECT_EQ(Width(), 32627);
  strip_.integers[0] = -32627;  // the lowest left the runtime allows
  OnTickerTimer();
  EXPECT_EQ(Left(), 623);
}

}  // namespace
