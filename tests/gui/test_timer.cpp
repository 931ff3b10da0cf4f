// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Events.h"
#include "platform/Ids.h"
#include "platform/Properties.h"
#include "platform/Services.h"
#include "tests/gui/harness/gui_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using platform::TypeCode;
using platform::TypedValue;
using platform::UnitId;
using platform::WindowId;
namespace property = platform::property;

constexpr UnitId kTimer = UnitId::控制时钟;

// The tick routine is bound as a plain function and carries no state of its own, so it shares
// these globals with the tests. They outlive each test and must be reset.
std::vector<Clock::time_point> ticks;
std::function<void()> during_tick;  // runs inside the tick routine

TypedValue OnTick(int32_t, const TypedValue*) {
  // Recorded before the hook runs, so a hook already counts its own tick: during the first one,
  // ticks.size() is 1.
  ticks.push_back(Clock::now());
  if (during_tick) during_tick();
  return {};
}

bool WriteInterval(int32_t interval) {
  return platform::WriteUnitProperty(WindowId::Start, kTimer, property::timer::Interval, TypedValue::Integer(interval));
}

int32_t ReadInterval() {
  return platform::ReadUnitProperty(WindowId::Start, kTimer, property::timer::Interval).AsInteger();
}

runtime::WindowTemplate MakeSpec() {
  runtime::WindowTemplate window = gui::MakeWindow(200, 100);
  auto timer = gui::MakeUnit(TypeCode::Timer, kTimer, 840, 56, 38, 35);
  // Visible in the template; a timer shows nonetheless nothing.
  timer.visible = true;
  // An interval of 0 keeps the timer stopped until a test writes a positive one.
  timer.settings[static_cast<int32_t>(property::timer::Interval)] = int64_t{0};
  window.units = {timer};
  gui::Bind(window, kTimer, platform::event::timer::Tick, &OnTick);
  return window;
}

class Timer : public testing::Test {
 protected:
  // The members are built before this body runs. The form may therefore already exist when ticks
  // is cleared, which loses nothing because its timer starts stopped.
  Timer() {
    ticks.clear();
    during_tick = nullptr;
  }
  // Runs before form_ is destroyed, so no hook is left to run during teardown.
  ~Timer() override { during_tick = nullptr; }

  // Must stay above form_, which is built from it.
  runtime::WindowTemplate spec_ = MakeSpec();
  gui::FormUnderTest form_{spec_};
};

TEST_F(Timer, DoesNotTickBeforeAPositiveInterval) {
  EXPECT_EQ(ReadInterval(), 0);
  gui::Pump(milliseconds(300));
  EXPECT_TRUE(ticks.empty());
}

TEST_F(Timer, TicksOnceAnIntervalIsWritten) {
  ASSERT_TRUE(WriteInterval(30));
  EXPECT_EQ(ReadInterval(), 30);
  // Three ticks show that the timer repeats and is not a single shot.
  EXPECT_TRUE(gui::PumpUntil([] { return ticks.size() >= 3; }));
  // A text value is refused even when it spells a number.
  EXPECT_FALSE(platform::WriteUnitProperty(WindowId::Start, kTimer, property::timer::Interval, TypedValue::Text("5")));
}

TEST_F(Timer, ZeroOrNegativeStopsIt) {
  for (int32_t stop : {0, -1, -100000}) {
    SCOPED_TRACE(stop);
    // From the second round on, this also shows that a stopped timer can be started again.
    ASSERT_TRUE(WriteInterval(30));
    ASSERT_TRUE(gui::PumpUntil([] { return !ticks.empty(); }));
    ASSERT_TRUE(WriteInterval(stop));
    // Cleared after the stop, so only ticks that come later count against it.
    ticks.clear();
    gui::Pump(milliseconds(300));
    EXPECT_TRUE(ticks.empty());
  }
}

// Written again mid-period, the same interval leaves the period running; another restarts it.
// Only bounds that hold however slow the machine is: a period cannot end early, and the
// running one ends long before a restarted one could.
TEST_F(Timer, SameIntervalDoesNotRestartThePeriod) {
  constexpr int32_t kPeriod = 1000;
  ASSERT_TRUE(WriteInterval(kPeriod));
  gui::Pump(milliseconds(700));
  Clock::time_point rewritten = Clock::now();
  ASSERT_TRUE(WriteInterval(kPeriod));
  ASSERT_TRUE(gui::PumpUntil([] { return !ticks.empty(); }));
  // A period left running ends about 300 ms after the second write; a restarted one would need at
  // least 1000 ms.
  EXPECT_LT(ticks.front() - rewritten, milliseconds(kPeriod));
}

TEST_F(Timer, AnotherIntervalRestartsThePeriod) {
  constexpr int32_t kPeriod = 1000;
  ASSERT_TRUE(WriteInterval(kPeriod));
  gui::Pump(milliseconds(700));
  // On a slow machine the first period could already be over, and its tick would make the
  // comparison below meaningless.
  ASSERT_TRUE(ticks.empty());
  Clock::time_point rewritten = Clock::now();
  ASSERT_TRUE(WriteInterval(kPeriod - 100));
  ASSERT_TRUE(gui::PumpUntil([] { return !ticks.empty(); }));
  // Had the old period gone on, the tick would come after about 300 ms, not 900.
  EXPECT_GE(ticks.front() - rewritten, milliseconds(kPeriod - 100));
}

TEST_F(Timer, ALongTickRoutineDoesNotPileUpTicks) {
  during_tick = [] {
    if (ticks.size() == 1) std::this_thread::sleep_for(milliseconds(200));
  };
  ASSERT_TRUE(WriteInterval(20));
  // Four ticks give two gaps to check after the slow one. The gap between the first two contains
  // the sleep and is left out.
  ASSERT_TRUE(gui::PumpUntil([] { return ticks.size() >= 4; }));
  // Ten periods passed during the first routine; queued ticks would now come back to back.
  EXPECT_GE(ticks[2] - ticks[1], milliseconds(15));
  EXPECT_GE(ticks[3] - ticks[2], milliseconds(15));
}

TEST_F(Timer, TickRoutineCanStopItsTimer) {
  during_tick = [] { WriteInterval(0); };
  ASSERT_TRUE(WriteInterval(20));
  ASSERT_TRUE(gui::PumpUntil([] { return !ticks.empty(); }));
  gui::Pump(milliseconds(200));
  // The extra 200 ms would have held ten more periods of 20 ms.
  EXPECT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ReadInterval(), 0);
}

TEST_F(Timer, TickRoutineCanChangeItsInterval) {
  during_tick = [] {
    if (ticks.size() == 1) WriteInterval(60);
  };
  ASSERT_TRUE(WriteInterval(20));
  // The loop below starts at the second tick, so at least two gaps are checked, each with 10 ms of
  // slack under the new 60 ms.
  ASSERT_TRUE(gui::PumpUntil([] { return ticks.size() >= 4; }));
  // Only the new period runs: the old one would put ticks 20 ms apart.
  for (size_t i = 1; i + 1 < ticks.size(); ++i) EXPECT_GE(ticks[i + 1] - ticks[i], milliseconds(50)) << i;
}

TEST_F(Timer, IsNeverShown) {
  GtkWidget* box = form_.unit(kTimer).box();
  EXPECT_FALSE(gtk_widget_get_visible(box));
  // The write is accepted, yet the widget must stay unmapped.
  ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kTimer, property::Visible, TypedValue::Logical(true)));
  gui::Settle();
  EXPECT_FALSE(gtk_widget_get_mapped(box));
}

}  // namespace
