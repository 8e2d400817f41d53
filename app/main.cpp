// GateWd: the door on the host. Binds the host platform and runs the door;
// the platform's destructor hands the terminal and the line back before the
// return code goes to the BBS.
#include <cstdio>
#include <exception>

#include "app/CommandLine.h"
#include "app/GateWd.h"
#include "platform/host/HostPlatform.h"

int main(int argc, char** argv) {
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
