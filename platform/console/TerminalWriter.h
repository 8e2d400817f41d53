// Writing to a terminal without ever waiting for it: a stalled ssh session
// or a suspended terminal must not hold the door up. Writes go through a
// descriptor of our own, opened anew on the same terminal with O_NONBLOCK,
// so that the file status flags the sysop's shell shares with us stay as
// they were. What cannot be opened that way (a regular file, a socket) is
// written through the descriptor as given, without waiting on sockets.
#pragma once

#include <string_view>

namespace gw {

class TerminalWriter {
 public:
  // `fd` stays owned by the caller; -1 writes nowhere.
  explicit TerminalWriter(int fd);
  ~TerminalWriter();
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  enum class Sent { kAll, kPart, kFailed };
  // What the terminal takes now; kPart when it took only some of `bytes`
  // (or none), kFailed once it is gone.
  Sent Write(std::string_view bytes);
  // The terminal would take bytes now.
  bool Ready() const;
  // The descriptor written to, -1 for none.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool own_ = false;
  bool socket_ = false;
};

// `text` to `fd` as far as it goes now, without waiting (messages on
// standard error at the end).
void WriteWithoutWaiting(int fd, std::string_view text);

}  // namespace gw
