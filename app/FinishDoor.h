// The closing sequence every verdict and the menu's exit end in: the closing
// pauses, then DoorShutdown, or, for a refused caller, GATEEXIT.EXE.
#pragma once

#include "app/Moderation.h"

namespace gw {

// Never returns: the framework's ending, or GATEEXIT's; a replacement that
// cannot be started is raised as its failure.
[[noreturn]] void finishDoor(Moderation& m);

}  // namespace gw
