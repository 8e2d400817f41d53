#include "platform/host/WaitLoop.h"

#include <time.h>

namespace gw {

WaitLoop::WaitLoop(PollFn poll, ClockFn now) : poll_(std::move(poll)), now_(std::move(now)) {
  if (now_) return;
  // The coarse clock: it moves in a jiffy's steps, and a key check asks
  // several times whether its pass is current, which the precise clock
  // would answer at several times the cost.
  now_ = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
  };
}

int WaitLoop::Wait(int timeoutMs) {
  int timeout = timeoutMs;
  for (PollSource* source : sources_) {
    const int own = source->timeout();
    if (own >= 0 && (timeout < 0 || own < timeout)) timeout = own;
  }
  return Pass(timeout);
}

void WaitLoop::Look() {
  if (!current_ || now_() - passAt_ >= kCurrentUs) Pass(0);
}

int WaitLoop::Pass(int timeoutMs) {
  fds_.clear();
  for (const PollSource* source : sources_) fds_.push_back(pollfd{source->fd(), source->events(), 0});
  const int n = poll_(fds_.data(), fds_.size(), timeoutMs);
  if (n < 0) return n;
  // Before the sources are told: what one of them draws or sends on the
  // way makes the next look poll again.
  current_ = true;
  passAt_ = now_();
  for (size_t i = 0; i < sources_.size(); ++i) sources_[i]->ready(fds_[i].revents);
  return n;
}

}  // namespace gw
