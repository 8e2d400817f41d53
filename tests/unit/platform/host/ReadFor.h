// What the other end of a test's descriptor has received.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace gw::test {

// Up to `count` bytes, until the end, or until nothing more comes for `ms`.
inline std::string ReadFor(int fd, size_t count = std::string::npos, int ms = 1000) {
  std::string got;
  char buf[65536];
  while (got.size() < count) {
    struct pollfd p {fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

}  // namespace gw::test
