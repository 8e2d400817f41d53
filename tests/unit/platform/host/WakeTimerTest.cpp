#include "platform/host/WakeTimer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace gw {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// As poll: the caller's descriptors are all it reports, whether a long wait
// is timed by the timer or a short one by poll itself, and a wait never
// ends before its time.
TEST(WakeTimer, AnswersAsPollDoes) {
  WakeTimer timer;
  int pp[2];
  ASSERT_EQ(pipe(pp), 0);
  for (const int wait : {30, 300}) {
    SCOPED_TRACE(wait);
    pollfd p{pp[0], POLLIN, 0};
    Clock::time_point start = Clock::now();
    EXPECT_EQ(timer.Poll(&p, 1, wait), 0);
    EXPECT_GE(MsSince(start), wait - 1);  // the clock's milliseconds round
    EXPECT_EQ(p.revents, 0);

    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(write(pp[1], "x", 1), 1);
    });
    start = Clock::now();
    EXPECT_EQ(timer.Poll(&p, 1, wait * 100), 1);
    writer.join();
    EXPECT_EQ(p.revents, POLLIN);
    char c;
    ASSERT_EQ(read(pp[0], &c, 1), 1);
  }
  EXPECT_EQ(timer.Poll(nullptr, 0, 0), 0);
  close(pp[0]);
  close(pp[1]);
}

}  // namespace
}  // namespace gw
