// SPDX-License-Identifier: MIT
#include <glib.h>

#include <algorithm>
#include <memory>

#include "platform/Events.h"
#include "platform/Properties.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

using platform::TypedValue;
namespace property = platform::property;

// Windows raises shorter periods to this, and so do we: a 1 ms timer would starve the loop.
constexpr int32_t kShortestPeriod = 10;

// Raises its tick event every interval while the interval is positive. The timer is a main
// loop source: a tick routine that runs long delays the next tick instead of queueing more.
class TimerUnit final : public Unit {
 public:
  TimerUnit(Form& form, const UnitTemplate& spec) : Unit(form, spec) {
    SetInterval(static_cast<int32_t>(spec.Integer(static_cast<int32_t>(property::timer::Interval))));
  }

  ~TimerUnit() override {
    *alive_ = false;
    Stop();
  }

  bool HasVisibleForm() const override { return false; }

 protected:
  std::span<const PropertyEntry> OwnProperties() const override {
    static constexpr PropertyEntry kProperties[] = {
        UnitProperty<TimerUnit, &TimerUnit::ReadInterval, &TimerUnit::WriteInterval>(property::timer::Interval),
    };
    return kProperties;
  }

 private:
  TypedValue ReadInterval() { return TypedValue::Integer(interval_); }

  bool WriteInterval(const TypedValue& value) {
    auto interval = IntegerOf(value);
    if (!interval) return false;
    // The same interval again keeps the running period where it is.
    if (*interval != interval_) SetInterval(*interval);
    return true;
  }

  void SetInterval(int32_t interval) {
    Stop();
    interval_ = interval;
    if (interval_ > 0) {
      source_ = g_timeout_add(static_cast<guint>(std::max(interval_, kShortestPeriod)), &TimerUnit::Tick, this);
    }
  }

  void Stop() {
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
  }

  static gboolean Tick(gpointer data) {
    auto* self = static_cast<TimerUnit*>(data);
    // The routine may stop or restart this timer (which removes this source) or destroy the
    // window that holds it.
    std::shared_ptr<bool> alive = self->alive_;
    self->form().Raise(self->id(), platform::event::timer::Tick);
    return *alive ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  int32_t interval_ = 0;
  guint source_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

REGISTER_UNIT_TYPE(platform::TypeCode::Timer, TimerUnit)

}  // namespace runtime::units
