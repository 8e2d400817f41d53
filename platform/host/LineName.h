// What a GATEWD_COM<n> value names, read from the string alone (see the
// table in HostSerial.h): a tty device, a descriptor, standard input and
// output, or a host and port to connect to, with telnet or without.
#pragma once

#include <string>

namespace gw {

// What GATEWD_COM<port> (its value, or null when unset) names.
struct PortName {
  enum class Kind { kDevice, kDescriptor, kStdio, kTcp };
  Kind kind = Kind::kDevice;
  std::string path;  // kDevice; empty when the port has no device
  int fd = -1;       // kDescriptor; -1 when the number is not valid
  std::string host;  // kTcp; empty when the value names no host and port
  std::string service;
  bool telnet = false;
};
PortName NamePort(int port, const char* value);

}  // namespace gw
