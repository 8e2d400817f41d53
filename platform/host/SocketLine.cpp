// The socket transport: the caller's connection the BBS hands down, or one
// the door makes to a host that waits for it (tcp:). A TCP socket gets
// keepalive probes while the door holds it, so that a caller who vanishes
// without closing is noticed within about a minute; its options are put
// back as found (socket options are no file status flags: the BBS's
// descriptor flags stay untouched).
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/host/LineTransport.h"

namespace gw {

namespace {

// Probes after 30 idle seconds, every 10, given up after 3 unanswered.
struct SocketOption {
  int level;
  int name;
  int ours;
};
constexpr SocketOption kKeepAlive[4] = {
    {SOL_SOCKET, SO_KEEPALIVE, 1},
    {IPPROTO_TCP, TCP_KEEPIDLE, 30},
    {IPPROTO_TCP, TCP_KEEPINTVL, 10},
    {IPPROTO_TCP, TCP_KEEPCNT, 3},
};

int IntOption(int fd, int level, int name) {
  int value = -1;
  socklen_t size = sizeof value;
  return getsockopt(fd, level, name, &value, &size) == 0 ? value : -1;
}

bool IsTcp(int fd) {
  const int domain = IntOption(fd, SOL_SOCKET, SO_DOMAIN);
  return (domain == AF_INET || domain == AF_INET6) && IntOption(fd, SOL_SOCKET, SO_TYPE) == SOCK_STREAM &&
         IntOption(fd, SOL_SOCKET, SO_PROTOCOL) == IPPROTO_TCP;
}

class SocketLine : public LineTransport {
 public:
  SocketLine(int fd, bool own) : LineTransport(fd, fd), own_(own), tcp_(IsTcp(fd)) {}
  ~SocketLine() override { SocketLine::Close(); }

  void Begin() override { TakeBack(); }
  ssize_t Read(uint8_t* into, size_t size) override { return recv(in_, into, size, MSG_DONTWAIT); }
  ssize_t Write(const char* data, size_t size) override {
    return send(out_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  void HandBack() override {
    if (!kept_) return;
    kept_ = false;
    for (int i = 0; i < 4; ++i)
      if (found_[i] >= 0) setsockopt(in_, kKeepAlive[i].level, kKeepAlive[i].name, &found_[i], sizeof found_[i]);
  }
  void TakeBack() override {
    if (!tcp_ || kept_ || in_ < 0) return;
    for (int i = 0; i < 4; ++i) found_[i] = IntOption(in_, kKeepAlive[i].level, kKeepAlive[i].name);
    for (const SocketOption& o : kKeepAlive) setsockopt(in_, o.level, o.name, &o.ours, sizeof o.ours);
    kept_ = true;
  }
  // Shut down for everyone holding it, the BBS too.
  void Cut() override {
    HandBack();
    if (in_ >= 0) shutdown(in_, SHUT_RDWR);
  }
  void Close() override {
    HandBack();
    if (own_ && in_ >= 0) close(in_);
    in_ = out_ = -1;
  }

 private:
  bool own_;
  bool tcp_;
  bool kept_ = false;
  int found_[4] = {};
};

// One address: connected, or -1 and errno, within `deadline`.
int ConnectOne(const addrinfo& a, std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return -1;
  int err = connect(fd, a.ai_addr, a.ai_addrlen) == 0 ? 0 : errno;
  if (err == EINPROGRESS) {
    struct pollfd p {fd, POLLOUT, 0};
    int r;
    do {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      r = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
    } while (r < 0 && errno == EINTR);
    socklen_t len = sizeof err;
    err = ETIMEDOUT;
    if (r > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
  }
  if (err == 0) return fd;
  close(fd);
  errno = err;
  return -1;
}

}  // namespace

std::unique_ptr<LineTransport> HandedSocket(int fd, bool own) { return std::make_unique<SocketLine>(fd, own); }

std::unique_ptr<LineTransport> ConnectTcp(const std::string& host, const std::string& service, int timeoutMs) {
  if (host.empty()) RaiseLineError(EBADF);
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) RaiseLineError(ENOENT);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int fd = -1;
  int err = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ConnectOne(*a, deadline);
    if (fd < 0) err = errno;
  }
  freeaddrinfo(found);
  if (fd < 0) RaiseLineError(err);
  return HandedSocket(fd, true);
}

}  // namespace gw
