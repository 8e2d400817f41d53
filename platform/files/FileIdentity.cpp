#include "platform/files/FileIdentity.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace gw {

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameOpenFile(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && SameInode(sa, sb);
}

unsigned TtyDevice(int fd) {
  unsigned dev = 0;
  if (!::isatty(fd) || ::ioctl(fd, TIOCGDEV, &dev) != 0) return 0;
  return dev;
}

int OpenOwnWriter(int fd) {
  struct stat handed {}, own {};
  if (::fstat(fd, &handed) != 0) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int reopened = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (reopened < 0) return -1;
  if (::fstat(reopened, &own) == 0 && SameInode(own, handed)) return reopened;
  ::close(reopened);
  return -1;
}

}  // namespace gw
