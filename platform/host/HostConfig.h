// The host's settings, read once at start-up by main from the environment
// the sysop set (and the line a DOOR32.SYS hands down), and handed to the
// host platform. Nothing below main reads or writes the environment; the
// programs the door starts get it unchanged.
//
//   GATEWD_COM<n>    the line for COM port n (n from 0; see HostSerial.h)
//   GATEWD_CHARSET   the caller's character set (see Charset.h)
//   GATEWD_CONSOLE   the sysop's console socket (see SysopSocket.h)
//   GATEWD_LOG       the call log (see CallLog.h)
//   GATEWD_DRIVE_<X> the directory for DOS drive X (see DosFiles.h)
//   COMSPEC, SHELL   the sysop's command processor
#pragma once

#include <map>
#include <optional>
#include <string>

namespace gw {

struct HostConfig {
  std::map<int, std::string> ports;     // GATEWD_COM<n> as set, empty values included
  std::map<int, std::string> unusable;  // ports whose line cannot be opened, and why
  std::optional<std::string> charset;
  std::string console;
  std::string log;
  std::map<char, std::string> drives;
  std::string shell = "/bin/sh";
  // The drop file's port, when main knows it before the platform is built
  // (a DOOR32.SYS): only that line can be the caller's. Otherwise any.
  std::optional<int> knownPort;

  // GATEWD_COM<port>'s value, null when unset.
  const char* PortValue(int port) const;
};

// The settings in `env` (an environ-style list ending in null).
HostConfig ReadHostConfig(const char* const* env);

// What a DOOR32.SYS hands down (comm type 1 serial, 2 telnet; its handle),
// checked before the door opens any descriptor of its own: the value for
// GATEWD_COM1, or in `problem` why it is no line. Handle -1 of comm type 2
// is the connection on standard input and output, and 0 the one on
// descriptor 0, a socket (telnet) or a terminal; any other handle must be a
// socket (type 2) or a terminal (type 1) open now.
struct HandedLine {
  std::string value;
  std::string problem;
};
HandedLine CheckHandedLine(int commType, int handle);

// The handed line becomes COM1 unless the sysop named COM1 already.
void AddHandedLine(HostConfig& config, const HandedLine& line);

}  // namespace gw
