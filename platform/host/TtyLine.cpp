// The tty transport: the UART's own device (opened here, its settings
// handed back without the hang-up on close), or the caller's terminal the
// BBS hands down (raw for the call, its settings handed back exactly).
// Writes go through a non-blocking description of our own where the
// system gives one, so that the flags the line was found with stay.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Dos.h"
#include "platform/files/FileIdentity.h"
#include "platform/host/LineTransport.h"

namespace gw {

namespace {

bool HasModemLines(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0;
}

// Keys as typed, no echo, CR as CR, output as sent.
void MakeRaw(termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

class TtyLine : public LineTransport {
 public:
  // `signals` null: our own device.
  TtyLine(int in, int out, HostSignals* signals) : LineTransport(in, out), signals_(signals) {
    modemLines_ = HasModemLines(out);
    writeFd_ = OpenOwnWriter(out);
  }
  ~TtyLine() override { TtyLine::Close(); }

  // Our own device, its settings as found and as we set them.
  void Own(const termios& found, const termios& ours) {
    found_ = found;
    ours_ = ours;
    haveTermios_ = true;
  }

  void Begin() override {
    if (signals_ == nullptr) return;
    // The caller's terminal as the BBS left it (cooked, most likely): raw
    // for the call. Speed, format and modem control stay.
    termios t {};
    if (tcgetattr(in_, &t) != 0) return;
    found_ = t;
    MakeRaw(t);
    if (tcsetattr(in_, TCSANOW, &t) != 0) return;
    tcgetattr(in_, &ours_);
    haveTermios_ = true;
    signals_->GuardTty(in_, found_);
  }

  bool EndIsGone(short revents) const override { return (revents & POLLHUP) != 0; }

  ssize_t Write(const char* data, size_t size) override {
    if (writeFd_ >= 0) return write(writeFd_, data, size);
    if (!WaitWritable(0)) {
      errno = EAGAIN;
      return -1;
    }
    return write(out_, data, std::min(size, kBlockingPiece));
  }

  bool ModemLines() const override { return modemLines_ && out_ >= 0; }
  bool CarrierDown() const override {
    int bits = 0;
    return ModemLines() && ioctl(out_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) == 0;
  }
  void SetDtr(bool on) override {
    const int bits = TIOCM_DTR;
    if (ModemLines()) ioctl(out_, on ? TIOCMBIS : TIOCMBIC, &bits);
  }
  void FlushInput() override {
    if (signals_ == nullptr && in_ >= 0) tcflush(in_, TCIFLUSH);
  }
  void FlushOutput() override {
    if (out_ >= 0) tcflush(out_, TCOFLUSH);
  }

  void HandBack() override {
    if (!haveTermios_ || in_ < 0) return;
    if (signals_ != nullptr) {
      tcsetattr(in_, TCSANOW, &found_);  // the BBS's settings, exactly
      signals_->UnguardTty();
      return;
    }
    // As found, except that closing still must not hang the caller up.
    termios t = found_;
    t.c_cflag &= ~HUPCL;
    tcsetattr(in_, TCSANOW, &t);
  }
  void TakeBack() override {
    if (!haveTermios_ || in_ < 0) return;
    tcsetattr(in_, TCSANOW, &ours_);
    if (signals_ != nullptr) signals_->GuardTty(in_, found_);
  }

  void Cut() override {
    HandBack();
    haveTermios_ = false;
    if (writeFd_ >= 0) close(writeFd_);
    writeFd_ = -1;
    if (signals_ != nullptr) {
      LetGo(Fds());  // the BBS's terminal, kept by number
    } else if (in_ >= 0) {
      // Our own device without modem lines (a pty): letting go of it hangs
      // the line up when nobody else holds it.
      close(in_);
      in_ = out_ = -1;
    }
  }

  void Close() override {
    HandBack();
    haveTermios_ = false;
    if (writeFd_ >= 0) close(writeFd_);
    writeFd_ = -1;
    if (signals_ == nullptr && in_ >= 0) close(in_);
    in_ = out_ = -1;
  }

 private:
  HostSignals* signals_;
  int writeFd_ = -1;
  bool modemLines_ = false;
  bool haveTermios_ = false;
  termios found_ {};
  termios ours_ {};
};

}  // namespace

std::unique_ptr<LineTransport> HandedTty(int in, int out, HostSignals& signals) {
  return std::make_unique<TtyLine>(in, out, &signals);
}

std::unique_ptr<LineTransport> OpenTtyDevice(const std::string& path, int flowCode) {
  if (path.empty()) RaiseLineError(ENODEV);
  // Non-blocking for the open only, so that it does not wait for carrier.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RaiseErrno();
  termios found {};
  if (tcgetattr(fd, &found) != 0) {
    const int err = errno;
    close(fd);
    RaiseLineError(err);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Raw, with the speed and the line format left as found. CLOCAL keeps a
  // dropped carrier from hanging the descriptor up under us: DCD is watched
  // through the modem lines, and the endings still need the line. No
  // hang-up on close, so that leaving never drops the caller.
  termios t = found;
  MakeRaw(t);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~(HUPCL | CRTSCTS);
  if (flowCode == 2 || flowCode == 3) t.c_cflag |= CRTSCTS;
  if (flowCode == 1 || flowCode == 3) t.c_iflag |= IXON | IXOFF;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    const int err = errno;
    close(fd);
    RaiseLineError(err);
  }
  tcgetattr(fd, &t);
  auto line = std::make_unique<TtyLine>(fd, fd, nullptr);
  line->Own(found, t);
  if (line->ModemLines()) {
    const int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &bits);
  }
  return line;
}

}  // namespace gw
