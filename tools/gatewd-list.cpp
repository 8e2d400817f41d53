// gatewd-list: the access list of a door, kept from the shell (see
// ListTool.h and gatewd-list(1)).
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
  int status = gw::kListToolBadUse;
  try {
    status = gw::runListTool(args, context);
  } catch (const std::exception& e) {
    std::cerr << "gatewd-list: " << e.what() << "\n";
  }
  // What a command that reads the list writes is its whole result: an
  // export that did not reach its file is no success (an import of it would
  // remove the names it lost). An add or a removal is done either way.
  const bool reads = args.size() >= 2 && (args[1] == "show" || args[1] == "count" || args[1] == "export" ||
                                          args[1] == "check");
  if (!std::cout.flush() && reads) {
    std::cerr << "gatewd-list: standard output: " << std::strerror(errno) << "\n";
    return gw::kListToolBadUse;
  }
  return status;
}
