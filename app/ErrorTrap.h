// The one trap for failures after start-up: the banner on both screens and
// a line in the error log "Gate-Wd.ERR". The run keeps its current section
// (RunState.h), so that the trap can say where a failure arose.
//
//   errorLogLine   one line of the log
//   errorTrap      banner and log line; the caller then shuts the door
#pragma once

#include <string>
#include <string_view>

#include "app/RunState.h"
#include "door/Door.h"
#include "platform/Platform.h"

namespace gw {

inline constexpr std::string_view kProgramTitle = "Gate-Wd";  // the banner's, the log's name

// "Gate-Wd ERROR  53  AT LINE  200  ON 12-22-2026 AT 21:05:09" (without the
// line end): numbers printed with a sign blank before and a blank after.
std::string errorLogLine(int number, unsigned line, const DateTime& when);

// Shows error `number` in section `line` on both screens and appends its
// line to the log. Gives an empty text, or, when the trap itself failed, a
// message for the sysop's terminal. A framework ending during the banner
// (time limit, lost carrier) still leaves the failure in the log.
std::string errorTrap(Door& door, Platform& platform, int number, unsigned line);

}  // namespace gw
