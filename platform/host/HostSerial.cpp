#include "platform/host/HostSerial.h"

#include <fcntl.h>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/Dos.h"
#include "platform/host/CallerKeys.h"
#include "platform/files/FileIdentity.h"

namespace gw {

namespace {

constexpr size_t kBufferCap = 64 * 1024;
constexpr int kWaitSliceMs = 50;
// Without a private non-blocking description of a tty, a blocking write
// of this much after POLLOUT is the most we risk.
constexpr size_t kTtyPiece = 256;

[[noreturn]] void Raise(int err) { throw DosError{DosErrorFromErrno(err)}; }

bool Readable(int flags) { return (flags & O_ACCMODE) != O_WRONLY; }
bool Writable(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

// A description of our own for the tty behind `fd`, so that writes can
// fail with EAGAIN without touching the flags the line was found with.
int OpenWriter(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool HasModemLines(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0;
}

// Keepalive on a TCP socket: probes after 30 idle seconds, every 10, and
// the connection is given up after 3 unanswered.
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

// Telnet answers waiting for the line beyond this are dropped: a caller
// who floods requests without reading cannot make the door hold more.
constexpr size_t kRepliesCap = 3 * 1024;

}  // namespace

HostSerial::HostSerial(HostSignals& signals, const HostConfig& config, int stallMs, int probeMs,
                       LineCheck accept)
    : signals_(signals), config_(config), accept_(std::move(accept)), stallMs_(stallMs), probeMs_(probeMs) {}

HostSerial::~HostSerial() { Close(); }

bool HostSerial::FossilProbe(int port) {
  return NamePort(port, config_.PortValue(port)).kind != PortName::Kind::kDevice;
}

void HostSerial::Open(int port, int flowCode, bool /*useFossil*/) {
  Close();
  if (config_.unusable.count(port) != 0) Raise(EBADF);
  // The name decides the driver: an inherited connection is used as it is
  // even when the UART driver was asked for (its pass-through to FOSSIL).
  const PortName name = NamePort(port, config_.PortValue(port));
  if (name.kind == PortName::Kind::kDevice)
    OpenDevice(name.path, flowCode);
  else if (name.kind == PortName::Kind::kTcp)
    OpenTcp(name);
  else
    OpenInherited(name);
  open_ = true;
  if (accept_ && !accept_(inFd_, outFd_)) {
    Close();
    Raise(EBUSY);
  }
  if (inTty_ && !own_) TakeTty(inFd_);
  lost_ = false;
  stalled_ = false;
  buffer_.clear();
  head_ = 0;
  chain_.Clear();
  replies_.clear();
  if (name.telnet) {
    auto telnet = std::make_unique<Telnet>();
    telnet->Offers(replies_);
    chain_.Add(std::move(telnet));
    SendReplies();
  }
  // The probe and its answer pass the telnet codec only; what the caller
  // typed meanwhile goes through the rest of the chain once it is whole.
  const size_t wireStages = chain_.Size();
  Charset charset = CharsetNamed(config_.charset ? config_.charset->c_str() : nullptr);
  if (charset == Charset::kAuto) charset = AskCharset();
  if (charset == Charset::kUtf8) chain_.Add(std::make_unique<Utf8Codec>());
  chain_.Add(std::make_unique<CallerKeys>());
  const std::string typed(buffer_.begin() + static_cast<std::ptrdiff_t>(head_), buffer_.end());
  buffer_.clear();
  head_ = 0;
  Receive(typed, wireStages);
}

Charset HostSerial::AskCharset() {
  Send(kProbe);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(probeMs_);
  for (;;) {
    // What came since the probe; the caller's keys among it stay theirs.
    std::string pending(buffer_.begin() + static_cast<std::ptrdiff_t>(head_), buffer_.end());
    const std::optional<Charset> answer = ProbeAnswer(pending);
    if (answer) {
      buffer_.assign(pending.begin(), pending.end());
      head_ = 0;
      Send(kProbeErase);
      return *answer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || lost_) return Charset::kCp437;
    struct pollfd p {inFd_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kWaitSliceMs)));
    Pump();
  }
}

void HostSerial::Receive(std::string_view data, size_t from) {
  decoded_.clear();
  answers_.clear();
  chain_.Decode(data, decoded_, answers_, from);
  buffer_.insert(buffer_.end(), decoded_.begin(), decoded_.end());
  if (answers_.empty()) return;
  if (replies_.size() < kRepliesCap) replies_ += answers_;
  SendReplies();
}

void HostSerial::OpenInherited(const PortName& name) {
  const int in = name.kind == PortName::Kind::kStdio ? 0 : name.fd;
  const int out = name.kind == PortName::Kind::kStdio ? 1 : name.fd;
  if (in < 0) Raise(EBADF);
  const int inFlags = fcntl(in, F_GETFL);
  const int outFlags = fcntl(out, F_GETFL);
  if (inFlags < 0 || outFlags < 0 || !Readable(inFlags) || !Writable(outFlags)) Raise(EBADF);

  struct stat inStat {}, outStat {};
  fstat(in, &inStat);
  fstat(out, &outStat);
  inSocket_ = S_ISSOCK(inStat.st_mode);
  inTty_ = isatty(in) != 0;
  if (S_ISSOCK(outStat.st_mode))
    out_ = Out::kSocket;
  else if (S_ISFIFO(outStat.st_mode))
    out_ = Out::kPipe;
  else if (isatty(out))
    out_ = Out::kTty;
  else
    out_ = Out::kOther;
  own_ = false;
  haveTermios_ = false;
  rawInherited_ = false;
  inFd_ = in;
  outFd_ = out;
  modemLines_ = out_ == Out::kTty && HasModemLines(out);
  writeFd_ = out_ == Out::kTty ? OpenWriter(out) : -1;
  KeepAlive();
}

void HostSerial::OpenTcp(const PortName& name) {
  if (name.host.empty()) Raise(EBADF);
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (getaddrinfo(name.host.c_str(), name.service.c_str(), &hints, &found) != 0) Raise(ENOENT);
  int fd = -1;
  int err = ECONNREFUSED;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectMs);
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    int r = connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      struct pollfd p {fd, POLLOUT, 0};
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        r = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
        if (r < 0 && errno == EINTR) continue;
        break;
      }
      int soErr = r > 0 ? 0 : ETIMEDOUT;
      socklen_t len = sizeof soErr;
      if (r > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
      errno = soErr;
      r = soErr == 0 ? 0 : -1;
    }
    if (r != 0) {
      err = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) Raise(err);
  own_ = true;
  haveTermios_ = false;
  inSocket_ = true;
  inTty_ = false;
  out_ = Out::kSocket;
  inFd_ = outFd_ = fd;
  modemLines_ = false;
  writeFd_ = -1;
  KeepAlive();
}

// The caller's tty handed down by the BBS, raw for the call: keys as typed,
// no echo, CR as CR, output as sent. Speed, format and modem control stay.
void HostSerial::TakeTty(int fd) {
  struct termios t {};
  if (tcgetattr(fd, &t) != 0) return;
  found_ = t;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) return;
  tcgetattr(fd, &ours_);
  haveTermios_ = true;
  rawInherited_ = true;
  signals_.GuardTty(fd, found_);
}

void HostSerial::KeepAlive() {
  keptAlive_.clear();
  for (const int fd : {inFd_, outFd_}) {
    if (fd < 0 || !IsTcp(fd)) continue;
    if (!keptAlive_.empty() && SameOpenFile(keptAlive_.front().fd, fd)) continue;
    KeptAlive kept;
    kept.fd = fd;
    for (int i = 0; i < 4; ++i) kept.options[i] = IntOption(fd, kKeepAlive[i].level, kKeepAlive[i].name);
    for (const SocketOption& o : kKeepAlive) setsockopt(fd, o.level, o.name, &o.ours, sizeof o.ours);
    keptAlive_.push_back(kept);
  }
}

void HostSerial::RestoreKeepAlive() {
  for (const KeptAlive& kept : keptAlive_)
    for (int i = 0; i < 4; ++i)
      if (kept.options[i] >= 0)
        setsockopt(kept.fd, kKeepAlive[i].level, kKeepAlive[i].name, &kept.options[i], sizeof kept.options[i]);
}

void HostSerial::OpenDevice(const std::string& path, int flowCode) {
  if (path.empty()) Raise(ENODEV);
  // Non-blocking for the open only, so that it does not wait for carrier.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RaiseErrno();
  struct termios t {};
  if (tcgetattr(fd, &t) != 0) {
    const int err = errno;
    close(fd);
    Raise(err);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  found_ = t;
  // Raw, with the speed and the line format left as found. CLOCAL keeps a
  // dropped carrier from hanging the descriptor up under us: DCD is watched
  // through the modem lines, and the endings still need the line. No
  // hang-up on close, so that leaving never drops the caller.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~(HUPCL | CRTSCTS);
  if (flowCode == 2 || flowCode == 3) t.c_cflag |= CRTSCTS;
  if (flowCode == 1 || flowCode == 3) t.c_iflag |= IXON | IXOFF;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    const int err = errno;
    close(fd);
    Raise(err);
  }
  tcgetattr(fd, &ours_);
  haveTermios_ = true;
  own_ = true;
  inSocket_ = false;
  inTty_ = true;
  out_ = Out::kTty;
  inFd_ = outFd_ = fd;
  modemLines_ = HasModemLines(fd);
  if (modemLines_) {
    const int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &bits);
  }
  writeFd_ = OpenWriter(fd);
}

void HostSerial::SetCarrierWatch(int mode) { carrierWatch_ = mode; }

bool HostSerial::LineLost() {
  if (lost_) return true;
  if (modemLines_ && outFd_ >= 0) {
    int bits = 0;
    if (ioctl(outFd_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) == 0) return true;
  }
  return false;
}

bool HostSerial::CarrierLost() {
  if (!open_) return false;
  if (signals_.Seen() || (!fresh_ && signals_.Caught())) return true;
  Pump();
  return LineLost();
}

int HostSerial::InputFd() const {
  if (!open_ || lost_ || buffer_.size() - head_ >= kBufferCap) return -1;
  return inFd_;
}

void HostSerial::Polled(short revents) {
  fresh_ = false;
  if (revents != 0) Pump(revents);
  fresh_ = open_;
}

size_t HostSerial::Pump(short revents) {
  if (!open_ || lost_ || inFd_ < 0 || (fresh_ && revents == 0)) return 0;
  const size_t room = kBufferCap - (buffer_.size() - head_);
  if (room == 0) return 0;
  struct pollfd p {inFd_, POLLIN, revents};
  if (revents == 0 && poll(&p, 1, 0) <= 0) return 0;
  if (p.revents & POLLNVAL) {
    lost_ = true;
    return 0;
  }
  uint8_t chunk[4096];
  const size_t want = std::min(room, sizeof chunk);
  const ssize_t got = inSocket_ ? recv(inFd_, chunk, want, MSG_DONTWAIT) : read(inFd_, chunk, want);
  if (got > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
    // Decoding only ever shortens the bytes, so the buffer's cap holds.
    Receive(std::string_view(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got)));
    return static_cast<size_t>(got);
  }
  if (got == 0) {
    // End of file; on a tty only a hang-up counts (not an EOF character).
    if (!inTty_ || (p.revents & POLLHUP)) lost_ = true;
    return 0;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) lost_ = true;
  return 0;
}

bool HostSerial::CharReady() {
  if (!open_) return false;
  if (head_ == buffer_.size()) Pump();
  return head_ < buffer_.size();
}

uint8_t HostSerial::ReadChar() {
  if (!CharReady()) return 0;
  const uint8_t c = buffer_[head_++];
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  }
  return c;
}

bool HostSerial::WaitWritable(int timeoutMs) {
  struct pollfd p {outFd_, POLLOUT, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  // An error or hang-up is found by the write that follows.
  return r > 0;
}

ssize_t HostSerial::WriteSome(const char* data, size_t size) {
  switch (out_) {
    case Out::kSocket:
      return send(outFd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    case Out::kTty:
      if (writeFd_ >= 0) return write(writeFd_, data, size);
      if (!WaitWritable(0)) break;
      return write(outFd_, data, std::min(size, kTtyPiece));
    case Out::kPipe:
      // POLLOUT leaves room for PIPE_BUF bytes, so this write cannot block.
      if (!WaitWritable(0)) break;
      return write(outFd_, data, std::min<size_t>(size, PIPE_BUF));
    case Out::kOther:
      return write(outFd_, data, size);
  }
  errno = EAGAIN;
  return -1;
}

void HostSerial::SendReplies() {
  // One try without waiting: what the line does not take now goes out
  // before the door's next text.
  if (replies_.empty() || outFd_ < 0 || lost_) return;
  const ssize_t n = WriteSome(replies_.data(), replies_.size());
  if (n > 0) replies_.erase(0, static_cast<size_t>(n));
}

void HostSerial::Send(std::string_view bytes) {
  if (!open_ || bytes.empty() || outFd_ < 0) return;
  fresh_ = false;
  if (carrierWatch_ == 1 && LineLost()) return;
  // Telnet answers still owed go out first.
  wire_.swap(replies_);
  replies_.clear();
  chain_.Encode(bytes, wire_);
  SendWire(wire_);
  wire_.clear();
}

void HostSerial::SendWire(std::string_view bytes) {
  if (stalled_) {
    // The line took nothing for a whole wait: drop until it drains again.
    if (!WaitWritable(0)) return;
    stalled_ = false;
  }
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(stallMs_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = WriteSome(bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      deadline = Clock::now() + std::chrono::milliseconds(stallMs_);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        stalled_ = true;
        return;
      }
      WaitWritable(static_cast<int>(std::min<int64_t>(left, kWaitSliceMs)));
      if (carrierWatch_ == 1 && LineLost()) return;
      continue;
    }
    lost_ = true;  // EPIPE, ECONNRESET, EIO: the line is gone
    return;
  }
}

void HostSerial::FlushInput() {
  if (!open_) return;
  fresh_ = false;
  buffer_.clear();
  head_ = 0;
  if (own_ && inFd_ >= 0) tcflush(inFd_, TCIFLUSH);
  // What has arrived already is dropped too, within reason.
  for (size_t total = 0; total < kBufferCap;) {
    const size_t n = Pump();
    if (n == 0) break;
    total += n;
    buffer_.clear();
    head_ = 0;
  }
}

void HostSerial::FlushOutput() {
  if (open_ && out_ == Out::kTty && outFd_ >= 0) tcflush(outFd_, TCOFLUSH);
}

void HostSerial::SetDtr(bool on) {
  if (!open_) return;
  if (modemLines_ && outFd_ >= 0) {
    const int bits = TIOCM_DTR;
    ioctl(outFd_, on ? TIOCMBIS : TIOCMBIC, &bits);
    return;
  }
  // Without a DTR line, dropping it cuts the connection; raising it again
  // cannot bring the call back.
  if (!on) CutLine();
}

void HostSerial::CutLine() {
  if (own_) {
    // A tty without modem lines (a pty): hand its settings back and let go
    // of it, which hangs the line up when nobody else holds it.
    HandBack();
    if (writeFd_ >= 0) close(writeFd_);
    if (inFd_ >= 0) close(inFd_);
    inFd_ = outFd_ = writeFd_ = -1;
  } else {
    // A socket is shut down for everyone holding it; a pipe or tty of the
    // BBS is let go of, keeping the descriptor numbers taken.
    HandBack();
    haveTermios_ = false;
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd : LineFds()) {
      struct stat st {};
      if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
        shutdown(fd, SHUT_RDWR);
      else if (devNull >= 0)
        dup2(devNull, fd);
    }
    if (devNull >= 0) close(devNull);
    if (writeFd_ >= 0) close(writeFd_);
    writeFd_ = -1;
  }
  lost_ = true;
}

std::vector<int> HostSerial::LineFds() const {
  std::vector<int> fds;
  if (!open_) return fds;
  if (inFd_ >= 0) fds.push_back(inFd_);
  if (outFd_ >= 0 && outFd_ != inFd_) fds.push_back(outFd_);
  return fds;
}

void HostSerial::HandBack() {
  if (!open_) return;
  RestoreKeepAlive();
  if (!haveTermios_ || inFd_ < 0) return;
  if (rawInherited_) {
    tcsetattr(inFd_, TCSANOW, &found_);  // the BBS's settings, exactly
    signals_.UnguardTty();
    return;
  }
  // As found, except that closing still must not hang the caller up.
  struct termios t = found_;
  t.c_cflag &= ~HUPCL;
  tcsetattr(inFd_, TCSANOW, &t);
}

void HostSerial::TakeBack() {
  if (!open_) return;
  KeepAlive();
  if (!haveTermios_ || inFd_ < 0) return;
  tcsetattr(inFd_, TCSANOW, &ours_);
  if (rawInherited_) signals_.GuardTty(inFd_, found_);
}

void HostSerial::Close() {
  if (!open_) return;
  HandBack();
  if (writeFd_ >= 0) close(writeFd_);
  if (own_ && inFd_ >= 0) close(inFd_);
  inFd_ = outFd_ = writeFd_ = -1;
  open_ = false;
  fresh_ = false;
  own_ = false;
  haveTermios_ = false;
  rawInherited_ = false;
  modemLines_ = false;
  buffer_.clear();
  head_ = 0;
  keptAlive_.clear();
  chain_.Clear();
  replies_.clear();
}

}  // namespace gw
