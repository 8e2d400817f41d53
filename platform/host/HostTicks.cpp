#include "platform/host/HostTicks.h"

#include <time.h>

#include <utility>

namespace gw {

namespace {

// 1,573,040 ticks a day are 98,315 ticks for every 5,400 seconds.
constexpr int64_t kTickNum = 98315;
constexpr int64_t kTickDen = 5400LL * 1000000;

int64_t LocalMicrosOfDay() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  localtime_r(&ts.tv_sec, &local);
  // A leap second (tm_sec 60) stays inside the day.
  const int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const int64_t micros = seconds * 1000000 + ts.tv_nsec / 1000;
  return micros < kMicrosPerDay ? micros : kMicrosPerDay - 1;
}

int64_t MonotonicMicros() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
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

HostTicks::HostTicks() : HostTicks(MonotonicMicros, LocalMicrosOfDay()) {}

HostTicks::HostTicks(std::function<int64_t()> steadyMicros, int64_t startMicrosOfDay)
    : steady_(std::move(steadyMicros)), startSteady_(steady_()), startOfDay_(startMicrosOfDay) {}

int64_t HostTicks::MicrosOfDay() {
  const int64_t elapsed = steady_() - startSteady_;
  return (startOfDay_ + (elapsed > 0 ? elapsed : 0)) % kMicrosPerDay;
}

uint32_t HostTicks::Ticks() { return TicksAtMicros(MicrosOfDay()); }

DateTime HostTicks::LocalNow() {
  const time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int HostTicks::MillisToNextTick() { return MillisToNextTickAt(MicrosOfDay()); }

int HostTicks::MillisToTick(uint32_t tick) { return MillisToTickAt(MicrosOfDay(), tick); }

}  // namespace gw
