#include "platform/host/SysopSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Dos.h"
#include "platform/WriteAll.h"
#include "platform/files/FileIdentity.h"

namespace gw {

namespace {

constexpr std::string_view kScheme = "unix:";
constexpr std::string_view kBusy = ": another sysop console is attached.\r\n";

bool Address(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Something accepts connections at `addr` (or at least is there and not
// ours to remove).
bool SomeoneListens(const sockaddr_un& addr) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return true;
  const int r = connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  const int err = errno;
  close(probe);
  return r == 0 || err != ECONNREFUSED;
}

// The socket file's mode keeps others out; the peer's own account is
// checked as well, so that a file made reachable by mistake (a changed mode,
// a moved directory) still lets in only this account or root.
bool SameAccount(int fd) {
  ucred peer {};
  socklen_t len = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) return false;
  return peer.uid == geteuid() || peer.uid == 0;
}

}  // namespace

SysopSocket::SysopSocket(const char* value) {
  const std::string v = value != nullptr ? value : "";
  if (v.empty()) return;
  if (v.rfind(kScheme, 0) != 0) {
    problem_ = "GATEWD_CONSOLE=" + v + ": give unix:<path>";
    return;
  }
  path_ = v.substr(kScheme.size());
  Listen();
}

SysopSocket::~SysopSocket() { Stop(); }

bool SysopSocket::Listen() {
  sockaddr_un addr;
  if (!Address(path_, addr)) {
    problem_ = path_ + ": no valid socket path";
    return false;
  }
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      problem_ = path_ + ": exists and is not a socket";
      return false;
    }
    if (SomeoneListens(addr)) {
      problem_ = path_ + ": in use";
      return false;
    }
    unlink(path_.c_str());  // left by a run that was killed
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    problem_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  // The file is created by bind with the umask's mode: owner only.
  const mode_t oldMask = umask(0177);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  const int err = errno;
  umask(oldMask);
  if (bound != 0) {
    close(fd);
    problem_ = path_ + ": " + std::strerror(err);
    return false;
  }
  if (lstat(path_.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || (st.st_mode & 07777) != 0600 ||
      st.st_uid != geteuid() || listen(fd, 4) != 0) {
    close(fd);
    unlink(path_.c_str());
    problem_ = path_ + ": cannot be made private to this account";
    return false;
  }
  made_ = st;
  listenFd_ = fd;
  problem_.clear();
  return true;
}

int SysopSocket::Accept() {
  if (listenFd_ < 0) return -1;
  int attached = -1;
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return attached;
    }
    if (!SameAccount(fd)) {
      close(fd);
      continue;
    }
    if (clientFd_ >= 0) {
      const std::string busy = kProgramName + std::string(kBusy);
      WriteFd(fd, busy, true);
      close(fd);
      continue;
    }
    clientFd_ = attached = fd;
  }
}

void SysopSocket::Detach() {
  if (clientFd_ >= 0) close(clientFd_);
  clientFd_ = -1;
}

void SysopSocket::Stop() {
  Detach();
  if (listenFd_ < 0) return;
  close(listenFd_);
  listenFd_ = -1;
  // Only the file this run made: another run may have put its own there.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && SameInode(st, made_))
    unlink(path_.c_str());
}

void SysopSocket::Restart() {
  if (listenFd_ < 0 && !path_.empty() && problem_.empty()) Listen();
}

}  // namespace gw
