#include "platform/host/WaitLoop.h"

#include <algorithm>

namespace gw {

int WaitLoop::Wait(int timeoutMs) {
  int timeout = timeoutMs;
  for (PollSource* source : sources_) {
    const int own = source->timeout();
    if (own >= 0 && (timeout < 0 || own < timeout)) timeout = own;
  }
  return Pass(timeout);
}

void WaitLoop::Look() {
  if (!current_) Pass(0);
}

int WaitLoop::Pass(int timeoutMs) {
  fds_.clear();
  for (const PollSource* source : sources_) fds_.push_back(pollfd{source->fd(), source->events(), 0});
  const int n = poll_(fds_.data(), fds_.size(), timeoutMs);
  if (n < 0) return n;
  // Before the sources are told: what one of them draws or sends on the
  // way makes the next look poll again.
  current_ = true;
  for (size_t i = 0; i < sources_.size(); ++i) sources_[i]->ready(fds_[i].revents);
  return n;
}

}  // namespace gw
