// What the door reads from the caller through a serial driver, waiting in
// poll between reads as the idle wait does.
#pragma once

#include <poll.h>

#include <string>

#include "platform/host/HostSerial.h"

namespace gw::test {

inline std::string DoorReads(HostSerial& serial, size_t count) {
  std::string got;
  for (int i = 0; i < 200 && got.size() < count; ++i) {
    while (got.size() < count && serial.CharReady()) got += static_cast<char>(serial.ReadChar());
    struct pollfd p {serial.InputFd(), POLLIN, 0};
    if (got.size() < count) poll(&p, 1, 5);
  }
  return got;
}

}  // namespace gw::test
