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
  // Written in UTF-8 (an accented moderator typed on a modern system): the
  // names compare in code page 437, as the list and the drop file hold them.
  std::vector<std::string> lines =
      inCodePage437({config.moderatorName, config.listPath, config.spareLine, config.modeText});
  config.moderatorName = std::move(lines[0]);
  config.listPath = std::move(lines[1]);
  config.spareLine = std::move(lines[2]);
  config.modeText = std::move(lines[3]);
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
