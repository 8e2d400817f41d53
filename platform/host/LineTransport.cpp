#include "platform/host/LineTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Dos.h"
#include "platform/files/FileIdentity.h"

namespace gw {

void RaiseLineError(int err) { throw DosError{DosErrorFromErrno(err)}; }

std::vector<int> LineTransport::Fds() const {
  std::vector<int> fds;
  if (in_ >= 0) fds.push_back(in_);
  if (out_ >= 0 && out_ != in_) fds.push_back(out_);
  return fds;
}

ssize_t LineTransport::Read(uint8_t* into, size_t size) { return read(in_, into, size); }

bool LineTransport::WaitWritable(int timeoutMs) const {
  struct pollfd p {out_, POLLOUT, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  // An error or hang-up is found by the write that follows.
  return r > 0;
}

void LetGo(const std::vector<int>& fds) {
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (const int fd : fds) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
      shutdown(fd, SHUT_RDWR);
    else if (devNull >= 0)
      dup2(devNull, fd);
  }
  if (devNull >= 0) close(devNull);
}

std::unique_ptr<LineTransport> TakeHandedLine(int in, int out, HostSignals& signals) {
  if (in < 0) RaiseLineError(EBADF);
  const int inFlags = fcntl(in, F_GETFL);
  const int outFlags = fcntl(out, F_GETFL);
  if (inFlags < 0 || outFlags < 0 || (inFlags & O_ACCMODE) == O_WRONLY || (outFlags & O_ACCMODE) == O_RDONLY)
    RaiseLineError(EBADF);
  struct stat inStat {};
  fstat(in, &inStat);
  const bool one = in == out || SameOpenFile(in, out);
  if (one && S_ISSOCK(inStat.st_mode)) return HandedSocket(in, false);
  // The caller's keys raw, whatever takes the output (a sysop's `| tee`).
  if (TtyDevice(in) != 0) return HandedTty(in, out, signals);
  return HandedPair(in, out);
}

}  // namespace gw
