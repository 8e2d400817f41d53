// poll(2) over an interest list the kernel keeps between calls (epoll).
// The idle wait asks about the same few descriptors again and again; a
// poll hooks onto every one of them and looks at each twice for each
// sleep, while a wait on a kept list sleeps on one queue and looks only at
// the descriptor that woke it. What it answers is what poll would.
//
// The list follows the calls: a descriptor left out of a call leaves it,
// one whose events change is changed. A descriptor closed and its number
// opened again must be left out of one call in between (the sources report
// -1 once theirs is gone), or the kernel, which dropped the closed one,
// would never report the new.
#pragma once

#include <poll.h>
#include <sys/epoll.h>

#include <cstdint>
#include <vector>

namespace gw {

class PollSet {
 public:
  PollSet();
  ~PollSet();
  PollSet(const PollSet&) = delete;
  PollSet& operator=(const PollSet&) = delete;

  // As poll(fds, count, timeoutMs).
  int Poll(pollfd* fds, nfds_t count, int timeoutMs);

 private:
  struct Interest {
    int fd;
    uint32_t events;
    bool plain;  // the kernel keeps no list for it (a regular file, /dev/null)
  };
  // Brings the kernel's list to `wanted_`; false when a plain poll must
  // answer this call.
  bool Follow();

  int fd_ = -1;  // the epoll instance, -1: every call a plain poll
  std::vector<Interest> kept_;    // what the kernel's list holds
  std::vector<Interest> wanted_;  // this call's descriptors, one entry each
  std::vector<epoll_event> ready_;
};

}  // namespace gw
