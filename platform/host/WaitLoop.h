// The idle wait: one poll over every source (PollSource.h) until one is
// ready, one wants a look, or the time given runs out; then each source is
// told what was found. The same pass without waiting is what a key check
// costs.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host/PollSource.h"

namespace gw {

class WaitLoop : public DescriptorPass {
 public:
  // As poll(2); the host's is WakeTimer::Poll, a test's a script. `now`:
  // microseconds of a steady clock (by default the host's coarse one).
  using PollFn = std::function<int(pollfd*, nfds_t, int)>;
  using ClockFn = std::function<uint64_t()>;
  explicit WaitLoop(PollFn poll, ClockFn now = nullptr);

  // A pass is current for this long at most (on the coarse clock, up to
  // a jiffy more): a door that looks again and again without waiting or
  // drawing still sees what comes a moment later.
  static constexpr uint64_t kCurrentUs = 1000;

  // Sources are told in the order they were added; they outlive the loop.
  void Add(PollSource& source) { sources_.push_back(&source); }
  // Sleeps at most `timeoutMs` (-1: no limit) and the sources' own
  // timeouts. The poll's answer: -1 when interrupted (nobody is told).
  int Wait(int timeoutMs);

  void Look() override;
  void Changed() override { current_ = false; }

 private:
  int Pass(int timeoutMs);

  PollFn poll_;
  ClockFn now_;
  std::vector<PollSource*> sources_;
  std::vector<pollfd> fds_;
  bool current_ = false;  // the last pass saw everything as it stands
  uint64_t passAt_ = 0;   // when it was made
};

}  // namespace gw
