#include "platform/console/TerminalWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/WriteAll.h"
#include "platform/files/FileIdentity.h"

namespace gw {

TerminalWriter::TerminalWriter(int fd) : fd_(fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    fd_ = -1;
    return;
  }
  socket_ = S_ISSOCK(st.st_mode);
  // A regular file reopened would be written from its start: keep it.
  if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) return;
  if ((fcntl(fd, F_GETFL) & O_NONBLOCK) != 0) return;
  const int own = OpenOwnWriter(fd);
  if (own < 0) return;
  fd_ = own;
  own_ = true;
}

TerminalWriter::~TerminalWriter() {
  if (own_) close(fd_);
}

TerminalWriter::Sent TerminalWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return Sent::kFailed;
  switch (WriteFd(fd_, bytes, socket_).end) {
    case Written::End::kAll:
      return Sent::kAll;
    case Written::End::kWouldBlock:
      return Sent::kPart;
    case Written::End::kFailed:
      break;
  }
  return Sent::kFailed;
}

bool TerminalWriter::Ready() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

void WriteWithoutWaiting(int fd, std::string_view text) {
  TerminalWriter writer(fd);
  writer.Write(text);
}

}  // namespace gw
