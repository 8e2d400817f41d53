#include "platform/WriteAll.h"

#include <sys/socket.h>
#include <unistd.h>

namespace gw {

Written WriteFd(int fd, std::string_view bytes, bool socket) {
  return WriteLoop(
      bytes,
      [fd, socket](const char* data, size_t size, size_t) {
        return socket ? send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) : write(fd, data, size);
      },
      StopWhenFull);
}

}  // namespace gw
