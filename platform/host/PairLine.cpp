// The transport for any other connection on standard input and output: a
// pair of pipes, or two descriptors of different kinds. Each direction is
// written as its kind allows without blocking.
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/LineTransport.h"

namespace gw {

namespace {

class PairLine : public LineTransport {
 public:
  PairLine(int in, int out) : LineTransport(in, out) {
    struct stat inStat {}, outStat {};
    fstat(in, &inStat);
    fstat(out, &outStat);
    inSocket_ = S_ISSOCK(inStat.st_mode);
    inTty_ = isatty(in) != 0;
    outSocket_ = S_ISSOCK(outStat.st_mode);
    outPipe_ = S_ISFIFO(outStat.st_mode);
    outTty_ = isatty(out) != 0;
  }

  ssize_t Read(uint8_t* into, size_t size) override {
    return inSocket_ ? recv(in_, into, size, MSG_DONTWAIT) : read(in_, into, size);
  }
  bool EndIsGone(short revents) const override { return !inTty_ || (revents & POLLHUP) != 0; }
  ssize_t Write(const char* data, size_t size) override {
    if (outSocket_) return send(out_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (!outPipe_ && !outTty_) return write(out_, data, size);
    // POLLOUT leaves room for PIPE_BUF bytes in a pipe, so this cannot block.
    if (!WaitWritable(0)) {
      errno = EAGAIN;
      return -1;
    }
    return write(out_, data, std::min<size_t>(size, outPipe_ ? PIPE_BUF : kBlockingPiece));
  }
  void FlushOutput() override {
    if (outTty_) tcflush(out_, TCOFLUSH);
  }
  void Cut() override { LetGo(Fds()); }

 private:
  bool inSocket_ = false;
  bool inTty_ = false;
  bool outSocket_ = false;
  bool outPipe_ = false;
  bool outTty_ = false;
};

}  // namespace

std::unique_ptr<LineTransport> HandedPair(int in, int out) { return std::make_unique<PairLine>(in, out); }

}  // namespace gw
