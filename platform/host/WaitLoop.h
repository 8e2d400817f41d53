// The idle wait: one poll over every source (PollSource.h) until one is
// ready, one wants a look, or the time given runs out; then each source is
// told what was found. The same pass without waiting is what a key check
// costs.
#pragma once

#include <poll.h>

#include <functional>
#include <vector>

#include "platform/host/PollSource.h"

namespace gw {

class WaitLoop : public DescriptorPass {
 public:
  // As poll(2); the host's is WakeTimer::Poll, a test's a script.
  using PollFn = std::function<int(pollfd*, nfds_t, int)>;
  explicit WaitLoop(PollFn poll) : poll_(std::move(poll)) {}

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
  std::vector<PollSource*> sources_;
  std::vector<pollfd> fds_;
  bool current_ = false;  // the last pass saw everything as it stands
};

}  // namespace gw
