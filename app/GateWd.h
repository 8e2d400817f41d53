// The whole run of the door, from the command tail (already in capitals) to
// its end: start-up, the access check or the menu, the verdict, and the
// error trap around them. main binds the host platform and calls it.
#pragma once

#include <string_view>

#include "app/RunState.h"
#include "platform/Dos.h"
#include "platform/Platform.h"
#include "platform/files/FileServices.h"

namespace gw {

// The return code for the BBS, and a message for the sysop's terminal once
// it is restored (a failure neither screen could show), or empty.
ProgramExit RunGateWd(Platform& platform, std::string_view commandTail);
// The same, leaving in `run` where the run stood at its end (for the
// sysop's summary and the call log). `typedTail`, when given, is the tail
// before the capitals, so that the drop file is found as the BBS spelled it.
ProgramExit RunGateWd(Platform& platform, std::string_view commandTail, RunState& run,
                      std::string_view typedTail = {});

// The return code of a run that ended with `exit`, as README's return-code
// table has it: 1 when the caller is gone or out of time, when the sysop hung
// up, once a refusal is on the screen, and in allow mode for every ending
// but a caller let in and the moderator's exit; 0 otherwise.
int returnCode(const RunState& run, const ProgramExit& exit);

// The return code of an ending main catches outside the run (a failure by
// default): returnCode with what the run saw (a refusal shown stays one)
// and the mode read from the configuration that `commandTail` names, which
// the run may not have come to.
int failureReturnCode(const RunState& run, std::string_view commandTail, const FileServices& files,
                      const ProgramExit& exit = ProgramExit{0});

}  // namespace gw
