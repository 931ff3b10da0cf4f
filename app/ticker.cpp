// SPDX-License-Identifier: MIT
#include "app/routines.h"
#include "app/values.h"

using namespace platform;
using app::kStartWindow;

namespace {

// Scrolls a label leftwards across a bar and sends it back to the right edge once it has passed
// the left one. StartTicker sets the text, start position, width and timer interval; OnTickerTimer
// then moves the label by TickerStep on each call. The position is read back from the label
// itself, so the step is the one value kept here.
int32_t TickerStep = 0;

int32_t ReadInteger(UnitId unit, Property property) {
  return ReadUnitProperty(kStartWindow, unit, property).AsInteger();
}

void WriteInteger(UnitId unit, Property property, int32_t value) {
  WriteUnitProperty(kStartWindow, unit, property, TypedValue::Integer(value));
}

}  // namespace

void StartTicker(const char* const& text, int32_t interval, int32_t step) {
  if (step <= 0) step = 1;
  if (interval <= 0) interval = 50;
  WriteUnitProperty(kStartWindow, UnitId::滚动条, property::label::Caption, app::TextArgument(text));
  TickerStep = step;
  WriteInteger(UnitId::滚动条, property::Left, ReadInteger(UnitId::背景条, property::Width));
  int32_t length = CallCoreCommand(CoreCommand::TextLength, {app::TextArgument(text)}).AsInteger();
  double width = length * GetConstant(Constant::TickerPixelsPerByte).AsDouble();
  WriteInteger(UnitId::滚动条, property::Width, static_cast<int32_t>(width));
  // Written last, so that the step, position and width are in place before the timer gets its
  // period.
  WriteInteger(UnitId::控制时钟, property::timer::Interval, interval);
}

void OnTickerTimer() {
  double width = ReadInteger(UnitId::滚动条, property::Width);
  double left = ReadInteger(UnitId::滚动条, property::Left);
  // left <= -width, with the pool's tolerance.
  if (left - (-width) <= GetConstant(Constant::Tolerance).AsDouble()) {
    WriteInteger(UnitId::滚动条, property::Left, ReadInteger(UnitId::背景条, property::Width));
  }
  // Left is read again because the wrap may just have changed it: at width 300, a label at -300
  // returns to the bar's width and still moves one step.
  double moved = ReadInteger(UnitId::滚动条, property::Left) - static_cast<double>(TickerStep);
  WriteInteger(UnitId::滚动条, property::Left, static_cast<int32_t>(moved));
}
