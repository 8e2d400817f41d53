// The moderator's menu: add a name to the access list, remove one, page
// through the list, or leave through finishDoor. Works on the list file
// directly; nothing of the list stays in memory between two displays. Each
// add and removal is one line of the call log:
//   "moderator's menu: Bad Caller added to GATEWD.LST by Sam Sysop on COM1"
#pragma once

#include "app/Moderation.h"

namespace gw {

inline constexpr int kNamesPerPage = 18;

// Never returns: "E" ends in finishDoor; failures are raised.
[[noreturn]] void ModeratorMenu(Moderation& m);

// Each action works on the list file itself and returns to the menu.
void addName(Moderation& m);
void removeName(Moderation& m);
void viewList(Moderation& m);

}  // namespace gw
