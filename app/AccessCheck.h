// The door's job: greet the caller, send the moderator to the menu, and for
// everyone else compare the name with the access list and show the verdict.
//
//   Moderation      what the check and the menu work on
//   runAccessCheck  greeting, moderator test, pause, list, verdict
//   finishDoor      the closing sequence: GATEEXIT.EXE when refused, else
//                   DoorShutdown
#pragma once

#include <string>
#include <string_view>

#include "app/AccessList.h"
#include "app/ErrorTrap.h"
#include "app/ModeratorConfig.h"
#include "app/Tables.h"
#include "door/Door.h"
#include "platform/Platform.h"

namespace gw {

struct Moderation {
  Platform& platform;
  Door& door;
  const DoorSession& session;   // callerName already in proper case
  const ColourStrings& colours;
  const ModeratorConfig& config;
  RunState& run;                // the current section and `refused`
  std::string firstName = {};   // set by the greeting
};

// Never returns: the verdict's finishDoor, the menu, or a raised failure.
[[noreturn]] void runAccessCheck(Moderation& m);

[[noreturn]] void finishDoor(Moderation& m);

}  // namespace gw
