// The one write loop: what is left is written again after a short write or
// an interrupted one, until all of it is taken, the descriptor would block,
// or the write fails.
//
//   WriteLoop   any write call (write, send, pwrite), with a say on what
//               to do when it would block
//   WriteFd     write(2) or send(2) on a descriptor: all of it on a blocking
//               one (a file), as much as it takes now on a non-blocking one
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace gw {

struct Written {
  enum class End { kAll, kWouldBlock, kFailed };
  size_t done = 0;  // bytes taken
  End end = End::kAll;
  int error = 0;    // errno of a failure
};

// `write(data, size, done)` writes from `data` (`done` bytes in); when it
// would block, `wait(done)` says whether to try again (after waiting for
// room, if it likes) or to stop there. A write that takes nothing of a non-empty
// rest is a failure (the other end is gone).
template <typename Write, typename Wait>
Written WriteLoop(std::string_view bytes, Write&& write, Wait&& wait) {
  Written w;
  while (w.done < bytes.size()) {
    const ssize_t n = write(bytes.data() + w.done, bytes.size() - w.done, w.done);
    if (n > 0) {
      w.done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait(w.done)) continue;
      w.end = Written::End::kWouldBlock;
      return w;
    }
    w.end = Written::End::kFailed;
    w.error = n < 0 ? errno : EIO;
    return w;
  }
  return w;
}

// A socket is sent to without SIGPIPE and without waiting.
Written WriteFd(int fd, std::string_view bytes, bool socket = false);
// Never waits for room.
inline bool StopWhenFull(size_t) { return false; }

}  // namespace gw
