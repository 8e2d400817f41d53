// The moderator configuration file: four text lines naming the moderator,
// the access list and the mode.
#pragma once

#include <string>
#include <string_view>

#include "app/Tables.h"
#include "platform/files/FileServices.h"

namespace gw {

struct ModeratorConfig {
  std::string moderatorName;
  std::string listPath;
  std::string spareLine;
  std::string modeText;
};

enum class AccessMode { kDeny = 1, kAllow = 2 };

// Reads lines 1 to 4; raises 53 for a missing file, 62 for a short one.
ModeratorConfig readModeratorConfig(std::string_view path, const FileServices& files);

// Deny for 1, Allow for 2 (the number `modeText` begins with); any other
// value raises DosError{kInvalidMode}. Worked out anew at each call.
AccessMode accessMode(const ModeratorConfig& config);

// The mode is allow mode (2); never raises.
bool readsAsAllowMode(const ModeratorConfig& config);

// The caller is the moderator: the proper-cased caller name, without its
// trailing blanks (a one-word handle), equals `moderatorName` exactly. A
// caller without a name is no one's moderator.
bool isModerator(const DoorSession& session, const ModeratorConfig& config);

// `moderatorName` up to its first blank, unchanged; the whole name without one.
std::string moderatorFirstName(const ModeratorConfig& config);

}  // namespace gw
