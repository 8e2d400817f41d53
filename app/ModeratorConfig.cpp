#include "app/ModeratorConfig.h"

#include "platform/Dos.h"
#include "platform/Text.h"

namespace gw {

ModeratorConfig readModeratorConfig(std::string_view path, const FileServices& files) {
  TextFile file = files.OpenText(path);
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) lines.push_back(file.ReadLine());
  // Written in UTF-8 (an accented moderator typed on a modern system): the
  // names compare in code page 437, as the list and the drop file hold them.
  // The list's path names a host file: its bytes stay as written, or a name
  // in UTF-8 would lead to another list, new and empty.
  std::string listPath = std::move(lines[1]);
  lines = inCodePage437(std::move(lines));
  lines[1] = std::move(listPath);
  return ModeratorConfig{std::move(lines[0]), std::move(lines[1]), std::move(lines[2]), std::move(lines[3])};
}

AccessMode accessMode(const ModeratorConfig& config) {
  const double mode = leadingNumber(config.modeText);
  if (mode == 1) return AccessMode::kDeny;
  if (mode == 2) return AccessMode::kAllow;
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
