#include "app/ModeratorConfig.h"

#include "platform/Dos.h"
#include "platform/Text.h"

namespace gw {

ModeratorConfig readModeratorConfig(std::string_view path, const DosFiles& files) {
  TextFile file = files.OpenText(path);
  ModeratorConfig config;
  config.moderatorName = file.ReadLine();
  config.listPath = file.ReadLine();
  config.spareLine = file.ReadLine();
  config.modeText = file.ReadLine();
  return config;
}

AccessMode accessMode(const ModeratorConfig& config) {
  const double mode = leadingNumber(config.modeText);
  if (mode == 1) return AccessMode::Deny;
  if (mode == 2) return AccessMode::Allow;
  throw DosError{kInvalidMode};
}

bool readsAsAllowMode(const ModeratorConfig& config) {
  return leadingNumber(config.modeText) == 2;
}

bool isModerator(const DoorSession& session, const ModeratorConfig& config) {
  const std::string_view caller = TrimTrailingBlanks(session.callerName);
  return !caller.empty() && caller == config.moderatorName;
}

std::string moderatorFirstName(const ModeratorConfig& config) {
  const std::string& name = config.moderatorName;
  return name.substr(0, name.find(' '));
}

}  // namespace gw
