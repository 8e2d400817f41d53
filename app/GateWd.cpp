// The run and its one way out: every ending arrives here as ProgramExit,
// every failure as DosError, caught by the trap once start-up has armed it.
#include "app/GateWd.h"

#include <new>

#include "app/CallSummary.h"
#include "app/ErrorTrap.h"
#include "app/Startup.h"
#include "app/Tables.h"
#include "door/Door.h"

namespace gw {

namespace {

// A failure before the trap is armed: nothing waits for a key, and the
// line, should the framework have opened it, is given back.
ProgramExit endBeforeTrap(Door& door, RunState& run, int number) {
  door.LinkClose();
  run.failure = "error " + NumberText(number) + " during start-up";
  return ProgramExit{0, std::string(kProgramName) + ": " + run.failure};
}

ProgramExit trapFailure(Door& door, Platform& platform, RunState& run, const DosError& error) {
  if (!run.trapArmed) return endBeforeTrap(door, run, error.number);
  const unsigned line = error.inFramework ? section::kStartup : run.section;
  run.failure = failureText(error.number, line, run);
  std::string message;
  try {
    message = errorTrap(door, platform, error.number, line);
    door.DoorShutdown();
  } catch (ProgramExit& exit) {
    if (exit.message.empty()) exit.message = std::move(message);
    return exit;
  } catch (const DosError& e) {
    // Nothing of the trap is left to show it: the sysop's terminal will.
    door.LinkClose();
    return ProgramExit{0, std::string(kProgramName) + ": error " + NumberText(e.number) +
                              " in line " + NumberText(section::kTrap)};
  }
  return ProgramExit{0};  // DoorShutdown does not return
}

}  // namespace

ProgramExit RunGateWd(Platform& platform, std::string_view commandTail) {
  RunState run;
  return RunGateWd(platform, commandTail, run);
}

ProgramExit RunGateWd(Platform& platform, std::string_view commandTail, RunState& run,
                      std::string_view typedTail) {
  Door door(platform);
  ProgramExit exit{0};
  try {
    runStartup(platform, door, commandTail, run, typedTail);
  } catch (ProgramExit& e) {
    exit = std::move(e);
  } catch (const DosError& e) {
    exit = trapFailure(door, platform, run, e);
  } catch (const std::bad_alloc&) {
    exit = trapFailure(door, platform, run, DosError{kOutOfMemory});
  }
  exit.code = returnCode(run, exit);
  return exit;
}

// A refused caller leaves through GATEEXIT's 1; when that cannot be started,
// or the call ends another way once the refusal is on the screen, the door
// gives the 1 itself. A caller who is gone or out of time has no one to
// serve at the protected door, and one the sysop hung up on is not to go on
// even where the line could not be dropped (a pseudo-terminal). In allow
// mode the list names the only callers let in, so a failure or an
// interrupted check must not open the door to everyone.
int returnCode(const RunState& run, const ProgramExit& exit) {
  switch (exit.ending) {
    case Ending::kTimeLimit:
    case Ending::kInactivity:
    case Ending::kCarrierLost:
    case Ending::kSysopHangUp:
    case Ending::kSignal:
      return 1;
    case Ending::kNormal:
    case Ending::kSysopExit:
    case Ending::kNoLine:
      break;
  }
  if (exit.code != 0 || run.refusalShown) return 1;
  if (run.letIn) return 0;
  return run.allowMode ? 1 : 0;
}

int failureReturnCode(const RunState& run, std::string_view commandTail, const FileServices& files,
                      const ProgramExit& exit) {
  RunState seen = run;
  seen.allowMode = configReadsAsAllowMode(commandTail, files);
  return returnCode(seen, exit);
}

}  // namespace gw
