// The BIOS tick counter and the calendar from the host's clock: ticks since
// local midnight at 1,573,040 a day, so the count starts again at midnight as
// the door's clock expects.
#pragma once

#include <cstdint>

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
  uint32_t Ticks() override;
  DateTime LocalNow() override;
  // How long an idle wait may sleep before the counter changes.
  int MillisToNextTick();
  // How long it may sleep before the counter shows `tick`.
  int MillisToTick(uint32_t tick);
};

}  // namespace gw
