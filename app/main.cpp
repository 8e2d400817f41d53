// GateWd: the door on the host. Binds the host platform and runs the door;
// the platform's destructor hands the terminal and the line back before the
// return code goes to the BBS.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/CommandLine.h"
#include "app/GateWd.h"
#include "platform/host/HostPlatform.h"

namespace {

constexpr const char* kUsage =
    "Usage: GateWd CONFIGURATION /DROPFILE\n"
    "       GateWd CONFIGURATION /      a local try-out at this terminal, for \"Unknown\"\n"
    "       GateWd --help | --version\n"
    "Checks the caller that the BBS's drop file describes against the access list\n"
    "that CONFIGURATION names and ends with return code 0 (let in: start the\n"
    "protected door) or 1 (kept out). See GateWd(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // Only the one word alone: any other command line is the door's, as DOS
  // would hand it over.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("GateWd %s\n", GATEWD_VERSION);
    return 0;
  }
  const std::string tail = gw::commandTail(argc, argv);
  gw::ProgramExit end{0};
  try {
    gw::HostPlatform platform;
    end = gw::RunGateWd(platform, tail);
  } catch (const gw::ProgramExit& e) {
    end = e;
  } catch (const gw::DosError& e) {
    end = {0, "GateWd: error " + std::to_string(e.number)};
  } catch (const std::exception& e) {
    end = {0, std::string("GateWd: ") + e.what()};
  }
  if (!end.message.empty()) std::fprintf(stderr, "%s\r\n", end.message.c_str());
  return end.code;
}
