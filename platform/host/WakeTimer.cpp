#include "platform/host/WakeTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace gw {

namespace {

// Below this a poll's own lateness is under 0.1 ms (and a timer would cost
// two more system calls on every short wait).
constexpr int kLongWaitMs = 100;
// A poll that still times the wait, should the timer not fire.
constexpr int kBackstopMs = 1000;

}  // namespace

WakeTimer::WakeTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

WakeTimer::~WakeTimer() {
  if (fd_ >= 0) close(fd_);
}

int WakeTimer::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  if (fd_ < 0 || timeoutMs < kLongWaitMs) return poll(fds, count, timeoutMs);
  itimerspec due{};
  due.it_value.tv_sec = timeoutMs / 1000;
  due.it_value.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
  // Setting it starts its count of expiries afresh: no read is needed.
  if (timerfd_settime(fd_, 0, &due, nullptr) != 0) return poll(fds, count, timeoutMs);
  all_.assign(fds, fds + count);
  all_.push_back(pollfd{fd_, POLLIN, 0});
  const int n = poll(all_.data(), all_.size(), std::min(timeoutMs, INT_MAX - kBackstopMs) + kBackstopMs);
  std::copy_n(all_.begin(), count, fds);
  if (n <= 0) return n;
  return all_.back().revents != 0 ? n - 1 : n;
}

}  // namespace gw
