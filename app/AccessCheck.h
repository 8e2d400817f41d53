// The door's job: greet the caller, send the moderator to the menu, and for
// everyone else compare the name with the access list and show the verdict.
//
//   runAccessCheck  greeting, moderator test, pause, list, verdict
#pragma once

#include "app/Moderation.h"

namespace gw {

// Never returns: the verdict's finishDoor, the menu, or a raised failure.
[[noreturn]] void runAccessCheck(Moderation& m);

}  // namespace gw
