// GateWd: the door on the host. Binds the host platform and runs the door;
// the platform's destructor hands the terminal and the line back before the
// return code goes to the BBS.
#include <exception>

#include "app/CommandLine.h"
#include "app/GateWd.h"
#include "platform/console/Cp437.h"
#include "platform/console/TerminalWriter.h"
#include "platform/host/HostPlatform.h"

int main(int argc, char** argv) {
  gw::OpenMissingStandardDescriptors();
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
  // A sysop's terminal that stopped reading must not hold up the ending.
  if (!end.message.empty()) gw::WriteWithoutWaiting(2, gw::Cp437Lines(end.message + "\r\n"));
  return end.code;
}
