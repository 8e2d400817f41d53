#include "platform/host/HostTicks.h"

#include <time.h>

namespace gw {

namespace {

// 1,573,040 ticks a day are 98,315 ticks for every 5,400 seconds.
constexpr int64_t kTickNum = 98315;
constexpr int64_t kTickDen = 5400LL * 1000000;

struct Moment {
  struct tm local;
  int64_t microsOfDay;
};

Moment Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  Moment m{};
  localtime_r(&ts.tv_sec, &m.local);
  // A leap second (tm_sec 60) stays inside the day.
  const int64_t seconds = m.local.tm_hour * 3600 + m.local.tm_min * 60 + m.local.tm_sec;
  m.microsOfDay = seconds * 1000000 + ts.tv_nsec / 1000;
  if (m.microsOfDay >= kMicrosPerDay) m.microsOfDay = kMicrosPerDay - 1;
  return m;
}

}  // namespace

uint32_t TicksAtMicros(int64_t microsOfDay) {
  if (microsOfDay < 0) microsOfDay = 0;
  const int64_t ticks = microsOfDay * kTickNum / kTickDen;
  return static_cast<uint32_t>(ticks < kTicksPerDay ? ticks : kTicksPerDay - 1);
}

int MillisToNextTickAt(int64_t microsOfDay) {
  const int64_t next = static_cast<int64_t>(TicksAtMicros(microsOfDay)) + 1;
  // The first microsecond of the next tick.
  const int64_t start = (next * kTickDen + kTickNum - 1) / kTickNum;
  const int64_t ms = (start - microsOfDay + 999) / 1000;
  return static_cast<int>(ms < 1 ? 1 : ms > 55 ? 55 : ms);
}

int MillisToTickAt(int64_t microsOfDay, uint32_t tick) {
  const uint32_t now = TicksAtMicros(microsOfDay);
  const int64_t ahead = (static_cast<int64_t>(tick % kTicksPerDay) + kTicksPerDay - now) % kTicksPerDay;
  if (ahead == 0 || ahead > kTicksPerDay / 2) return 0;
  // Past midnight the count goes on as tomorrow's; a day of ticks is a day
  // of microseconds exactly.
  const int64_t start = ((now + ahead) * kTickDen + kTickNum - 1) / kTickNum;
  const int64_t ms = (start - microsOfDay + 999) / 1000;
  return static_cast<int>(ms < 1 ? 1 : ms);
}

uint32_t HostTicks::Ticks() { return TicksAtMicros(Now().microsOfDay); }

DateTime HostTicks::LocalNow() {
  const struct tm t = Now().local;
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int HostTicks::MillisToNextTick() { return MillisToNextTickAt(Now().microsOfDay); }

int HostTicks::MillisToTick(uint32_t tick) { return MillisToTickAt(Now().microsOfDay, tick); }

}  // namespace gw
