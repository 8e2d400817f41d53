#include "platform/host/CallLog.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/Dos.h"
#include "platform/WriteAll.h"

namespace gw {

namespace {

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  return stamp;
}

std::string Problem(const std::string& target, int err) {
  return "call log " + target + ": " + std::strerror(err);
}

// A logger listens at `path` (a datagram socket, as syslog(3) tries
// first, or a stream one): gives 0, or the errno of the datagram try.
int SyslogAnswers(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return ENAMETOOLONG;
  path.copy(addr.sun_path, path.size());
  int err = 0;
  for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!connected && err == 0) err = errno;  // the datagram kind's reason
    close(fd);
    if (connected) return 0;
  }
  return err;
}

}  // namespace

std::string AppendCallLog(const std::string& target, std::string_view text, const std::string& syslogSocket) {
  if (target == "syslog") {
    if (const int err = SyslogAnswers(syslogSocket); err != 0)
      return "call log syslog: no logger answers at " + syslogSocket + ": " + std::strerror(err);
    openlog(kProgramName, LOG_PID, LOG_USER);
    syslog(LOG_INFO, "%.*s", static_cast<int>(text.size()), text.data());
    closelog();
    return {};
  }
  // Non-blocking, so that a FIFO in the log's place cannot hold the door.
  const int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY |
                                          O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return Problem(target, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "call log " + target + ": not a regular file";
  }
  const std::string line = LocalStamp() + std::string(text) + "\n";
  const Written w = WriteFd(fd, line);
  close(fd);
  if (w.end == Written::End::kAll) return {};
  if (w.done == 0) return Problem(target, w.error != 0 ? w.error : EAGAIN);
  return "call log " + target + ": line cut short";
}

}  // namespace gw
