#include "platform/host/HostConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace gw {

namespace {

bool Digits(std::string_view s) {
  return !s.empty() && s.size() <= 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const char* HostConfig::PortValue(int port) const {
  const auto it = ports.find(port);
  return it != ports.end() ? it->second.c_str() : nullptr;
}

HostConfig ReadHostConfig(const char* const* env) {
  HostConfig c;
  std::optional<std::string> comspec, shell;
  for (; env != nullptr && *env != nullptr; ++env) {
    const std::string_view entry = *env;
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = entry.substr(0, eq);
    const std::string value(entry.substr(eq + 1));
    if (name.rfind("GATEWD_COM", 0) == 0 && Digits(name.substr(10))) {
      c.ports[std::stoi(std::string(name.substr(10)))] = value;
    } else if (name == "GATEWD_CHARSET") {
      c.charset = value;
    } else if (name == "GATEWD_CONSOLE") {
      c.console = value;
    } else if (name == "GATEWD_LOG") {
      c.log = value;
    } else if (name.size() == 14 && name.rfind("GATEWD_DRIVE_", 0) == 0 && name[13] >= 'A' && name[13] <= 'Z') {
      if (!value.empty()) c.drives[name[13]] = value;
    } else if (name == "COMSPEC") {
      comspec = value;
    } else if (name == "SHELL") {
      shell = value;
    }
  }
  if (comspec && !comspec->empty())
    c.shell = *comspec;
  else if (shell && !shell->empty())
    c.shell = *shell;
  return c;
}

HandedLine CheckHandedLine(int commType, int handle) {
  // -1 of comm type 2: the connection on standard input and output; 0 the
  // same on descriptor 0 alone, a socket or a terminal as there.
  const bool onStdio = commType == 2 && handle == -1;
  const int fd = onStdio ? 0 : handle;
  const std::string named = "handle " + std::to_string(handle) + " of the DOOR32.SYS";
  struct stat st {};
  if (fd < 0 || fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0) return {{}, named + " is not an open descriptor"};
  const bool socket = S_ISSOCK(st.st_mode);
  const bool tty = isatty(fd) != 0;
  const std::string where = onStdio ? "stdio" : "fd:" + std::to_string(fd);
  if (commType == 2 && socket) return {"telnet:" + where, {}};
  if ((commType == 1 || fd == 0) && tty) return {where, {}};
  if (onStdio) return {{}, named + " means standard input, which is neither a socket nor a terminal"};
  return {{}, named + " is not a " + (commType == 2 ? "socket" : "terminal")};
}

void AddHandedLine(HostConfig& config, const HandedLine& line) {
  if (config.ports.count(1) != 0) return;
  if (!line.problem.empty()) {
    config.unusable[1] = line.problem;
    return;
  }
  config.ports[1] = line.value;
}

}  // namespace gw
