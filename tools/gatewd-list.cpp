// gatewd-list: the access list of a door, kept from the shell (see
// ListTool.h and gatewd-list(1)).
#include <pwd.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/files/DosFiles.h"
#include "platform/host/HostConfig.h"
#include "tools/ListTool.h"

namespace {

// The account this runs as, for the call log.
std::string account() {
  const uid_t uid = ::geteuid();
  if (const passwd* pw = ::getpwuid(uid); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
  return "uid " + std::to_string(uid);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The door's own settings: drive letters from GATEWD_DRIVE_<X>, the log.
  const gw::HostConfig config = gw::ReadHostConfig(environ);
  const gw::DosFiles files(config.drives);
  const gw::ListToolContext context{files, account(), config.log, std::cout, std::cerr, std::cin};
  try {
    return gw::runListTool(args, context);
  } catch (const std::exception& e) {
    std::cerr << "gatewd-list: " << e.what() << "\n";
    return gw::kListToolBadUse;
  }
}
