#include "platform/host/CallLog.h"

#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace

std::string AppendCallLog(const std::string& target, std::string_view text) {
  if (target == "syslog") {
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
