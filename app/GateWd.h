// The whole run of the door, from the command tail (already in capitals) to
// its end: start-up, the access check or the menu, the verdict, and the
// error trap around them. main binds the host platform and calls it.
#pragma once

#include <string_view>

#include "app/ErrorTrap.h"
#include "platform/Dos.h"
#include "platform/Platform.h"

namespace gw {

// The return code for the BBS, and a message for the sysop's terminal once
// it is restored (a failure neither screen could show), or empty.
ProgramExit RunGateWd(Platform& platform, std::string_view commandTail);
// The same, leaving in `run` where the run stood at its end (for the
// sysop's summary and the call log).
ProgramExit RunGateWd(Platform& platform, std::string_view commandTail, RunState& run);

}  // namespace gw
