// poll(2) that ends on time. The kernel lets a poll's timeout run late by
// 0.1 % of its length (up to 100 ms), whatever the process's timer slack:
// a wait of a minute for the status minute or an inactivity moment would
// end a tick or more after it. A long wait is timed by a timerfd instead,
// which the kernel does not slack; a short one is a plain poll.
#pragma once

#include <poll.h>

#include <vector>

namespace gw {

class WakeTimer {
 public:
  WakeTimer();
  ~WakeTimer();
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // As poll(fds, count, timeoutMs): the number of `fds` ready, 0 when the
  // time ran out, -1 on an error or a signal.
  int Poll(pollfd* fds, nfds_t count, int timeoutMs);

 private:
  int fd_ = -1;                // the timerfd, -1 when there is none (a plain poll)
  std::vector<pollfd> all_;    // the caller's descriptors and the timer
};

}  // namespace gw
