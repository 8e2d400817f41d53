#include "platform/host/WaitLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace gw {
namespace {

// A source that says what it is asked to and keeps what it was told.
struct FakeSource : PollSource {
  FakeSource(int fd, int timeoutMs) : fd_(fd), timeout_(timeoutMs) {}
  int fd() const override { return fd_; }
  short events() const override { return events_; }
  int timeout() override { return timeout_; }
  void ready(short revents) override {
    told.push_back(revents);
    if (onReady) onReady();
  }
  int fd_;
  int timeout_;
  short events_ = POLLIN;
  std::vector<short> told;
  std::function<void()> onReady;
};

// A poll that answers from a script and keeps what it was asked: no real
// descriptors, no real time.
struct ScriptedPoll {
  struct Call {
    std::vector<pollfd> fds;
    int timeout;
  };
  std::vector<Call> calls;
  std::deque<std::vector<short>> answers;  // revents for each descriptor, in order
  int result = 0;                          // -1: interrupted

  WaitLoop::PollFn Fn() {
    return [this](pollfd* fds, nfds_t count, int timeout) {
      calls.push_back(Call{std::vector<pollfd>(fds, fds + count), timeout});
      if (result < 0) return -1;
      int ready = 0;
      if (!answers.empty()) {
        for (nfds_t i = 0; i < count && i < answers.front().size(); ++i)
          if ((fds[i].revents = answers.front()[i]) != 0) ++ready;
        answers.pop_front();
      }
      return ready;
    };
  }
};

// One poll over every source, as long as the nearest of the wait's own
// limit and the sources' timeouts; each source is told what the poll found
// on its descriptor, the ones with nothing too.
TEST(WaitLoop, OnePollOverAllSourcesUntilTheNearestTimeout) {
  struct Case {
    const char* name;
    int wait;
    int first, second;  // the sources' timeouts
    int expected;
  };
  const Case cases[] = {
      {"the wait's own limit", 500, -1, -1, 500},
      {"a source's nearer look", 500, 20, -1, 20},
      {"the nearest of two", 500, 55, 30, 30},
      {"no limit but a source's", -1, -1, 40, 40},
      {"a source that wants a look now", 500, 0, 30, 0},
      {"no limit at all", -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPoll poll;
    WaitLoop loop(poll.Fn(), [] { return uint64_t{0}; });
    FakeSource a(7, c.first), b(-1, c.second);
    b.events_ = POLLOUT;
    loop.Add(a);
    loop.Add(b);
    poll.answers.push_back({POLLIN, 0});
    EXPECT_EQ(loop.Wait(c.wait), 1);
    ASSERT_EQ(poll.calls.size(), 1u);
    EXPECT_EQ(poll.calls[0].timeout, c.expected);
    ASSERT_EQ(poll.calls[0].fds.size(), 2u);
    EXPECT_EQ(poll.calls[0].fds[0].fd, 7);
    EXPECT_EQ(poll.calls[0].fds[1].fd, -1);  // poll skips it
    EXPECT_EQ(poll.calls[0].fds[1].events, POLLOUT);
    EXPECT_EQ(a.told, std::vector<short>{POLLIN});
    EXPECT_EQ(b.told, std::vector<short>{0});
  }
}

// A key check's look is one poll without waiting, and none while the last
// pass is current; whatever is drawn (also by a source while it is told)
// makes the next look poll again. A wait always polls.
TEST(WaitLoop, LooksPollOnceUntilSomethingChanged) {
  ScriptedPoll poll;
  uint64_t now = 0;
  WaitLoop loop(poll.Fn(), [&now] { return now; });
  FakeSource line(3, 100);
  loop.Add(line);
  loop.Look();
  loop.Look();
  ASSERT_EQ(poll.calls.size(), 1u);
  EXPECT_EQ(poll.calls[0].timeout, 0) << "a look never waits, whatever the sources say";
  loop.Changed();
  loop.Look();
  EXPECT_EQ(poll.calls.size(), 2u);
  loop.Wait(1000);
  EXPECT_EQ(poll.calls.size(), 3u);
  loop.Look();
  EXPECT_EQ(poll.calls.size(), 3u) << "the wait's pass is current";

  // A door that looks again and again, drawing nothing, still sees what
  // comes a moment later.
  now += WaitLoop::kCurrentUs;
  loop.Look();
  EXPECT_EQ(poll.calls.size(), 4u);

  line.onReady = [&loop] { loop.Changed(); };  // it drew a frame when told
  loop.Wait(1000);
  loop.Look();
  EXPECT_EQ(poll.calls.size(), 6u);
  EXPECT_EQ(line.told.size(), 6u);
}

// An interrupted poll tells nobody anything and leaves the next look to
// poll again.
TEST(WaitLoop, InterruptedPassTellsNobody) {
  ScriptedPoll poll;
  WaitLoop loop(poll.Fn(), [] { return uint64_t{0}; });
  FakeSource keys(0, -1);
  loop.Add(keys);
  poll.result = -1;
  EXPECT_EQ(loop.Wait(1000), -1);
  EXPECT_TRUE(keys.told.empty());
  poll.result = 0;
  loop.Look();
  EXPECT_EQ(poll.calls.size(), 2u);
  EXPECT_EQ(keys.told, std::vector<short>{0});
}

}  // namespace
}  // namespace gw
