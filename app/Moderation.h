// What the access check, the moderator's menu and the closing sequence work
// on: the platform and the framework, the session and the configuration,
// and the run's record.
#pragma once

#include <string>

#include "app/ModeratorConfig.h"
#include "app/RunState.h"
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

}  // namespace gw
