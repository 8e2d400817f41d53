// gatewd-list: the access list of a door, kept from the shell (see
// ListTool.h and gatewd-list(1)).
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/DosFiles.h"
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
  const char* log = std::getenv("GATEWD_LOG");
  const gw::DosFiles files;  // drive letters from GATEWD_DRIVE_<X>
  const gw::ListToolContext context{files, account(), log != nullptr ? log : "", std::cout, std::cerr, std::cin};
  try {
    return gw::runListTool(args, context);
  } catch (const std::exception& e) {
    std::cerr << "gatewd-list: " << e.what() << "\n";
    return gw::kListToolBadUse;
  }
}
