// The moderator configuration: the input is the file. Reading either gives
// four whole lines or raises 62 (input past end); the mode is Deny, Allow or
// error 90; nothing else may come out.
#include "app/ModeratorConfig.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchDir.h"
#include "platform/Dos.h"
#include "platform/files/DosFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using gw::fuzz::Check;
  gw::fuzz::WriteFile("GATEWD1.CFG", gw::fuzz::Bytes(data, size));
  const gw::DosFiles files;
  gw::ModeratorConfig config;
  try {
    config = gw::readModeratorConfig("Gatewd1.cfg", files);  // as start-up proper-cases it
  } catch (const gw::DosError& e) {
    Check(e.number == 62);
    return 0;
  }
  for (const std::string* line : {&config.moderatorName, &config.listPath, &config.spareLine, &config.modeText})
    Check(!gw::fuzz::HasLineEnd(*line));
  const std::string first = gw::moderatorFirstName(config);
  Check(config.moderatorName.compare(0, first.size(), first) == 0 && first.find(' ') == std::string::npos);
  gw::DoorSession session;
  session.callerName = config.moderatorName;
  // A moderator without a name, or one whose line ends in blanks, is no caller's.
  const std::string& moderator = config.moderatorName;
  Check(gw::isModerator(session, config) == (!moderator.empty() && moderator.back() != ' '));
  try {
    const gw::AccessMode mode = gw::accessMode(config);
    Check(mode == gw::AccessMode::kDeny || mode == gw::AccessMode::kAllow);
  } catch (const gw::DosError& e) {
    Check(e.number == 90);
  }
  return 0;
}
