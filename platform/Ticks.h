// The BIOS timer tick counter and the calendar. Ticks count from local
// midnight at 1,573,040 a day (about 18.2 a second) and start again at 0 at
// midnight, as the door's clock expects.
#pragma once

#include <cstdint>

namespace gw {

inline constexpr uint32_t kTicksPerDay = 1573040;  // 1800B0h

struct DateTime {
  int year, month, day, hour, minute, second;
};

class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual uint32_t Ticks() = 0;      // 0 .. kTicksPerDay - 1
  virtual DateTime LocalNow() = 0;   // for the error log
};

}  // namespace gw
