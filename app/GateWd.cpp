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

// Endings that would give 0 but must not let the BBS go on to the protected
// door. A refused caller leaves through GATEEXIT's 1; when that cannot be
// started, or the call ends another way once the refusal is on the screen,
// the door gives the 1 itself. In allow mode only a caller who was let in
// (or the moderator leaving the menu) may end with 0: a failure or an
// interrupted check must not open the door to everyone. A caller the sysop
// hung up on is not to go on either, even where the line could not be
// dropped (a pseudo-terminal).
bool keptOut(const RunState& run, const ProgramExit& exit) {
  if (run.refusalShown) return true;
  if (exit.ending == Ending::kSysopHangUp) return true;
  return run.allowMode && !run.letIn;
}

}  // namespace

ProgramExit RunGateWd(Platform& platform, std::string_view commandTail) {
  RunState run;
  return RunGateWd(platform, commandTail, run);
}

ProgramExit RunGateWd(Platform& platform, std::string_view commandTail, RunState& run) {
  Door door(platform);
  ProgramExit exit{0};
  try {
    runStartup(platform, door, commandTail, run);
  } catch (ProgramExit& e) {
    exit = std::move(e);
  } catch (const DosError& e) {
    exit = trapFailure(door, platform, run, e);
  } catch (const std::bad_alloc&) {
    exit = trapFailure(door, platform, run, DosError{kOutOfMemory});
  }
  if (exit.code == 0 && keptOut(run, exit)) exit.code = 1;
  return exit;
}

}  // namespace gw
