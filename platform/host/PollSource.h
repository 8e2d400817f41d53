// One descriptor the idle wait sleeps on, as the wait loop (WaitLoop.h)
// sees it, and the pass a driver asks for when it wants to know what its
// descriptors have ready.
#pragma once

#include <poll.h>

namespace gw {

class PollSource {
 public:
  virtual ~PollSource() = default;
  // The descriptor to poll now, -1 for none (nothing to wait for, or no
  // room for what it would bring).
  virtual int fd() const = 0;
  virtual short events() const { return POLLIN; }
  // How long a wait may last before this source wants a look though its
  // descriptor is not ready, -1 for no limit. Asked once at each wait.
  virtual int timeout() { return -1; }
  // After every pass, with what the poll found on fd() (0: nothing, a look
  // at what time alone may have settled).
  virtual void ready(short revents) = 0;
};

// One pass over every source without waiting, which the drivers ask for
// instead of polling their own descriptors: a key check costs one poll.
class DescriptorPass {
 public:
  virtual ~DescriptorPass() = default;
  // A pass, unless the last one is still current: made a moment ago, and
  // nothing drawn or taken over since that changed what a source polls
  // for. (A send does not count: its answer comes no sooner than the wait
  // after it, which polls anyway.)
  virtual void Look() = 0;
  // A source's descriptors or events changed: the next Look polls again.
  virtual void Changed() = 0;
};

}  // namespace gw
