// The sysop's call log, named by GATEWD_LOG: a file that gets one line per
// call, or "syslog". Many nodes may end calls at the same moment, so each
// line goes out in one write on a descriptor opened for appending; a
// symbolic link in the log's place (planted by another account) is never
// followed, and only a regular file is written.
//
//   AppendCallLog   the date and time, the text, a line end; or to syslog
#pragma once

#include <string>
#include <string_view>

namespace gw {

// Where syslog(3) reaches the system's logger.
inline constexpr const char* kSyslogSocket = "/dev/log";

// Appends "2026-12-23 18:47:27 <text>" and LF to the file `target`, or sends
// `text` to syslog when `target` is "syslog". Gives why it could not, or
// empty. syslog(3) itself says nothing when no logger listens, so a
// connection to `syslogSocket` is tried first: with no one there, nothing
// is sent and that is the reason given.
std::string AppendCallLog(const std::string& target, std::string_view text,
                          const std::string& syslogSocket = kSyslogSocket);

}  // namespace gw
