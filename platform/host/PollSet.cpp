#include "platform/host/PollSet.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace gw {

PollSet::PollSet() : fd_(epoll_create1(EPOLL_CLOEXEC)) {}

PollSet::~PollSet() {
  if (fd_ >= 0) close(fd_);
}

int PollSet::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  if (fd_ < 0) return poll(fds, count, timeoutMs);
  // One entry a descriptor: two sources may watch the same one for
  // different events (a viewer's keys and its owed frame).
  wanted_.clear();
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd < 0) continue;
    const auto same = std::find_if(wanted_.begin(), wanted_.end(), [&](const Interest& w) { return w.fd == fds[i].fd; });
    if (same != wanted_.end())
      same->events |= static_cast<uint16_t>(fds[i].events);
    else
      wanted_.push_back(Interest{fds[i].fd, static_cast<uint16_t>(fds[i].events), false});
  }
  if (!Follow()) return poll(fds, count, timeoutMs);
  ready_.resize(std::max<size_t>(wanted_.size(), 1));
  const int n = epoll_wait(fd_, ready_.data(), static_cast<int>(ready_.size()), timeoutMs);
  if (n <= 0) return n;
  int found = 0;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].fd < 0) continue;
    for (int k = 0; k < n; ++k) {
      if (ready_[static_cast<size_t>(k)].data.fd != fds[i].fd) continue;
      // As poll: what the entry asked for, and a hang-up or an error always.
      const uint32_t mask = static_cast<uint16_t>(fds[i].events) | POLLERR | POLLHUP;
      fds[i].revents = static_cast<short>(ready_[static_cast<size_t>(k)].events & mask);
      break;
    }
    if (fds[i].revents != 0) ++found;
  }
  return found;
}

bool PollSet::Follow() {
  const auto wanted = [this](int fd) {
    return std::any_of(wanted_.begin(), wanted_.end(), [fd](const Interest& w) { return w.fd == fd; });
  };
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (wanted(it->fd)) {
      ++it;
      continue;
    }
    // Already closed (EBADF) or already dropped with its file (ENOENT): gone either way.
    if (!it->plain) epoll_ctl(fd_, EPOLL_CTL_DEL, it->fd, nullptr);
    it = kept_.erase(it);
  }
  bool listed = true;
  for (const Interest& w : wanted_) {
    auto kept = std::find_if(kept_.begin(), kept_.end(), [&w](const Interest& k) { return k.fd == w.fd; });
    if (kept != kept_.end() && (kept->plain || kept->events == w.events)) {
      kept->events = w.events;
      listed = listed && !kept->plain;
      continue;
    }
    epoll_event event{};
    event.events = w.events;
    event.data.fd = w.fd;
    int result = -1;
    if (kept != kept_.end()) {
      result = epoll_ctl(fd_, EPOLL_CTL_MOD, w.fd, &event);
      // Its file was closed and the number opened again: a new entry.
      if (result != 0 && errno == ENOENT) result = epoll_ctl(fd_, EPOLL_CTL_ADD, w.fd, &event);
    } else {
      result = epoll_ctl(fd_, EPOLL_CTL_ADD, w.fd, &event);
      if (result != 0 && errno == EEXIST) result = epoll_ctl(fd_, EPOLL_CTL_MOD, w.fd, &event);
    }
    if (result == 0) {
      if (kept == kept_.end())
        kept_.push_back(w);
      else
        kept->events = w.events;
      continue;
    }
    listed = false;
    // A file the kernel cannot watch this way (EPERM) stays a plain poll's
    // while it is asked for; any other failure (a descriptor not open) is
    // tried again next time, and poll says what it is.
    if (errno == EPERM) {
      if (kept == kept_.end())
        kept_.push_back(Interest{w.fd, w.events, true});
      else
        *kept = Interest{w.fd, w.events, true};
    } else if (kept != kept_.end()) {
      kept_.erase(kept);
    }
  }
  return listed;
}

}  // namespace gw
