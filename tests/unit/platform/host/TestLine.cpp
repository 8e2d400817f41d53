#include "TestLine.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace gw::test {

const char* Name(LineKind kind) {
  switch (kind) {
    case LineKind::kSocket: return "socket";
    case LineKind::kPipes: return "pipes";
    case LineKind::kPty: return "pty";
  }
  return "?";
}

TestLine::TestLine(LineKind kind) : kind_(kind) {
  switch (kind) {
    case LineKind::kSocket: {
      int sv[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        throw std::runtime_error("socketpair");
      doorFd_ = sv[0];
      callerIn_ = callerOut_ = sv[1];
      value_ = "fd:" + std::to_string(doorFd_);
      break;
    }
    case LineKind::kPipes: {
      int toDoor[2], fromDoor[2];
      if (pipe2(toDoor, O_CLOEXEC) != 0 || pipe2(fromDoor, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
      saved0_ = fcntl(0, F_DUPFD_CLOEXEC, 3);
      saved1_ = fcntl(1, F_DUPFD_CLOEXEC, 3);
      dup2(toDoor[0], 0);
      dup2(fromDoor[1], 1);
      close(toDoor[0]);
      close(fromDoor[1]);
      callerOut_ = toDoor[1];
      callerIn_ = fromDoor[0];
      value_ = "stdio";
      break;
    }
    case LineKind::kPty: {
      int master = -1, slave = -1;
      if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
      value_ = ttyname(slave);
      close(slave);  // the driver opens the device itself
      fcntl(master, F_SETFD, FD_CLOEXEC);
      callerIn_ = callerOut_ = master;
      break;
    }
  }
}

TestLine::~TestLine() {
  if (saved0_ >= 0) {
    dup2(saved0_, 0);
    dup2(saved1_, 1);
    close(saved0_);
    close(saved1_);
  }
  CallerHangsUp();
  if (doorFd_ >= 0) close(doorFd_);
}

void TestLine::CallerSends(const std::string& bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(callerOut_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string TestLine::CallerReads(size_t count, int ms) const {
  std::string got;
  while (got.size() < count) {
    struct pollfd p {callerIn_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) break;
    char buf[4096];
    const ssize_t n = read(callerIn_, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

bool TestLine::CallerSeesEnd(int ms) const {
  for (;;) {
    struct pollfd p {callerIn_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[256];
    const ssize_t n = read(callerIn_, buf, sizeof buf);
    if (n <= 0) return true;
  }
}

void TestLine::CallerHangsUp() {
  if (callerIn_ >= 0) close(callerIn_);
  if (callerOut_ >= 0 && callerOut_ != callerIn_) close(callerOut_);
  callerIn_ = callerOut_ = -1;
}

}  // namespace gw::test
