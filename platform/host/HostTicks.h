// The BIOS tick counter and the calendar from the host's clock: ticks since
// local midnight at 1,573,040 a day. The count starts at the local time of
// day and then runs on a steady clock, so that a step of the wall clock
// (daylight-saving time, a time server) never moves it, as a PC's counter
// does not follow one either; it still starts again after a day.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Ticks.h"

namespace gw {

inline constexpr int64_t kMicrosPerDay = 86400LL * 1000000;

// The tick count at a moment of the day (microseconds since local midnight).
uint32_t TicksAtMicros(int64_t microsOfDay);
// Milliseconds from that moment until the count next changes: 1 to 55.
int MillisToNextTickAt(int64_t microsOfDay);
// Milliseconds from that moment until the count shows `tick` (the first
// millisecond of it); 0 when it shows it already or has just passed it
// (within half a day).
int MillisToTickAt(int64_t microsOfDay, uint32_t tick);

class HostTicks : public TickSource {
 public:
  // The local time of day now and CLOCK_MONOTONIC.
  HostTicks();
  // A steady clock in microseconds and the moment of the day at which the
  // count starts (tests).
  HostTicks(std::function<int64_t()> steadyMicros, int64_t startMicrosOfDay);

  uint32_t Ticks() override;
  DateTime LocalNow() override;
  // How long an idle wait may sleep before the counter changes.
  int MillisToNextTick();
  // How long it may sleep before the counter shows `tick`.
  int MillisToTick(uint32_t tick);

 private:
  int64_t MicrosOfDay();

  std::function<int64_t()> steady_;
  int64_t startSteady_ = 0;
  int64_t startOfDay_ = 0;
};

}  // namespace gw
