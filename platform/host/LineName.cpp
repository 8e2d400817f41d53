#include "platform/host/LineName.h"

#include <algorithm>

namespace gw {

PortName NamePort(int port, const char* value) {
  PortName name;
  std::string v = value != nullptr ? value : "";
  if (v.rfind("telnet:", 0) == 0) {
    v.erase(0, 7);
    name.telnet = true;
    // Telnet runs over a connection only; anything else names no valid
    // descriptor.
    if (v != "stdio" && v.rfind("fd:", 0) != 0 && v.rfind("tcp:", 0) != 0) {
      name.kind = PortName::Kind::kDescriptor;
      return name;
    }
  }
  if (v.empty()) {
    if (port >= 1) name.path = "/dev/ttyS" + std::to_string(port - 1);
  } else if (v == "stdio") {
    name.kind = PortName::Kind::kStdio;
  } else if (v.rfind("fd:", 0) == 0) {
    name.kind = PortName::Kind::kDescriptor;
    const std::string digits = v.substr(3);
    if (!digits.empty() && digits.size() <= 9 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      name.fd = std::stoi(digits);
  } else if (v.rfind("tcp:", 0) == 0) {
    name.kind = PortName::Kind::kTcp;
    // The port after the last colon, so that an IPv6 address may be given
    // in brackets.
    const std::string rest = v.substr(4);
    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos && colon > 0 && colon + 1 < rest.size()) {
      std::string host = rest.substr(0, colon);
      if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
      name.host = host;
      name.service = rest.substr(colon + 1);
    }
  } else {
    name.path = v;
  }
  return name;
}

}  // namespace gw
