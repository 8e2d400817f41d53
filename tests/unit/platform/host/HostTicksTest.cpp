#include <gtest/gtest.h>
#include <time.h>

#include "platform/host/HostTicks.h"

namespace gw {
namespace {

constexpr int64_t kSecond = 1000000;

TEST(HostTicks, CountFromLocalMidnightAtTheBiosRate) {
  struct Case {
    int64_t micros;
    uint32_t ticks;
  } cases[] = {
      {0, 0},
      {54925, 0},  // the first tick lasts 54,925.4 microseconds
      {54926, 1},
      {kSecond, 18},
      {3600 * kSecond, 65543},
      {43200 * kSecond, 786520},  // noon: half the day
      {kMicrosPerDay - 1, kTicksPerDay - 1},
      {kMicrosPerDay + 5, kTicksPerDay - 1},  // a leap second stays in the day
  };
  for (const Case& c : cases) EXPECT_EQ(TicksAtMicros(c.micros), c.ticks) << c.micros;
}

TEST(HostTicks, IdleWaitEndsRightAfterTheNextTick) {
  // Sleeping the given time always reaches the next tick, and a millisecond
  // less never skips one, all through the day and across midnight.
  for (int64_t m = 0; m < kMicrosPerDay; m += 7777777) {
    for (int64_t at : {m, m + 1, m + 54924, kMicrosPerDay - 1 - m % 60000}) {
      const uint32_t now = TicksAtMicros(at);
      const int ms = MillisToNextTickAt(at);
      ASSERT_GE(ms, 1);
      ASSERT_LE(ms, 55);
      const int64_t wake = at + ms * int64_t{1000};
      const uint32_t then = wake >= kMicrosPerDay ? 0 : TicksAtMicros(wake);
      EXPECT_NE(then, now) << at;
      EXPECT_EQ(TicksAtMicros(at + (ms - 1) * int64_t{1000}), now) << at;
    }
  }
  EXPECT_EQ(MillisToNextTickAt(kMicrosPerDay - 1), 1);
  EXPECT_EQ(MillisToNextTickAt(0), 55);
}

// The count starts at the time of day and then follows only the steady
// clock: the wall clock going an hour forward or back (daylight-saving time)
// is never read again, and the day still rolls over at 1,573,040.
TEST(HostTicks, RunOnASteadyClockFromTheTimeOfDayAtStart) {
  int64_t steady = 5 * kSecond;
  HostTicks ticks([&steady] { return steady; }, 3600 * kSecond);
  EXPECT_EQ(ticks.Ticks(), 65543u);
  steady += 20 * kSecond;  // 20 s idle, whatever the wall clock did meanwhile
  EXPECT_EQ(ticks.Ticks(), TicksAtMicros(3620 * kSecond));
  EXPECT_EQ(ticks.Ticks() - 65543u, 364u);

  HostTicks late([&steady] { return steady; }, kMicrosPerDay - kSecond / 2);
  EXPECT_EQ(late.Ticks(), kTicksPerDay - 10);
  EXPECT_EQ(late.MillisToNextTick(), MillisToNextTickAt(kMicrosPerDay - kSecond / 2));
  steady += kSecond;  // past midnight
  EXPECT_EQ(late.Ticks(), 9u);
}

TEST(HostTicks, WaitForATickEndsInItsFirstMillisecond) {
  // Sleeping the given time reaches the tick asked for and a millisecond
  // less does not, up to half a day ahead and across midnight; a tick shown
  // already or just passed is due at once.
  for (int64_t m = 0; m < kMicrosPerDay; m += 7777777) {
    for (int64_t at : {m, m + 54924, kMicrosPerDay - 1 - m % 60000}) {
      const uint32_t now = TicksAtMicros(at);
      for (uint32_t ahead : {1u, 2u, 18u * 60, kTicksPerDay / 2}) {
        const uint32_t tick = (now + ahead) % kTicksPerDay;
        const int ms = MillisToTickAt(at, tick);
        ASSERT_GE(ms, 1) << at << " " << ahead;
        const auto shown = [now](int64_t micros) {
          return (TicksAtMicros(micros % kMicrosPerDay) + kTicksPerDay - now) % kTicksPerDay;
        };
        EXPECT_EQ(shown(at + ms * int64_t{1000}), ahead) << at << " " << ahead;
        EXPECT_LT(shown(at + (ms - 1) * int64_t{1000}), ahead) << at << " " << ahead;
      }
      EXPECT_EQ(MillisToTickAt(at, now), 0);
      EXPECT_EQ(MillisToTickAt(at, (now + kTicksPerDay - 3) % kTicksPerDay), 0);
    }
  }
}

TEST(HostTicks, FollowTheLocalClock) {
  HostTicks ticks;
  const time_t before = time(nullptr);
  const DateTime now = ticks.LocalNow();
  const uint32_t count = ticks.Ticks();
  const time_t after = time(nullptr);
  struct tm a {}, b {};
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  const auto same = [&](const struct tm& t) {
    return now.year == t.tm_year + 1900 && now.month == t.tm_mon + 1 && now.day == t.tm_mday &&
           now.hour == t.tm_hour && now.minute == t.tm_min && now.second == t.tm_sec;
  };
  EXPECT_TRUE(same(a) || same(b));
  const int64_t seconds = now.hour * 3600 + now.minute * 60 + now.second;
  EXPECT_NEAR(count / 18.2065, static_cast<double>(seconds), 2.0);
}

}  // namespace
}  // namespace gw
