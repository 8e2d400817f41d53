// GateWd: the door on the host. Binds the host platform and runs the door;
// the platform's destructor hands the terminal and the line back before the
// return code goes to the BBS. Every run then tells the sysop in one line
// what became of the call, and appends it to the call log when GATEWD_LOG
// names one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "app/CallSummary.h"
#include "app/CommandLine.h"
#include "app/DropFile.h"
#include "app/GateWd.h"
#include "app/Startup.h"
#include "platform/Dos.h"
#include "platform/console/Cp437.h"
#include "platform/console/TerminalWriter.h"
#include "platform/host/CallLog.h"
#include "platform/host/HostPlatform.h"

namespace {

void tellSysop(const gw::RunState& run, const gw::ProgramExit& end) {
  // Outside text (the caller's name, paths) only as glyphs, here and in the log.
  const std::string summary = gw::Cp437ToUtf8(gw::callSummary(run, end));
  gw::WriteWithoutWaiting(2, std::string(gw::kProgramName) + ": " + summary + "\r\n");
  const char* log = std::getenv("GATEWD_LOG");
  if (log == nullptr || *log == '\0') return;
  const std::string problem = gw::AppendCallLog(log, summary);
  if (!problem.empty())
    gw::WriteWithoutWaiting(2, gw::Cp437Lines(std::string(gw::kProgramName) + ": " + problem + "\r\n"));
}

// A DOOR32.SYS hands the line down by its descriptor: the host is told
// before it chooses the local console, which must never be that line.
// Gives the handle when it is not an open descriptor.
std::optional<int> nameHandedLine(const std::string& typedTail) {
  const gw::DosFiles files;
  const std::optional<gw::Door32Line> line =
      gw::readDoor32Line(gw::dropFileName(gw::splitCommandTail(typedTail).dropPath, files), files);
  if (!line || line->commType == 0) return std::nullopt;
  if (gw::NameHandedLine(1, line->handle, line->commType == 2)) return std::nullopt;
  return line->handle;
}

constexpr const char* kUsage =
    "Usage: GateWd CONFIGURATION /DROPFILE\n"
    "       GateWd CONFIGURATION /      a local try-out at this terminal, for \"Unknown\"\n"
    "       GateWd --help | --version\n"
    "Checks the caller that the BBS's drop file describes against the access list\n"
    "that CONFIGURATION names and ends with return code 0 (let in: start the\n"
    "protected door) or 1 (kept out). See GateWd(1).\n";

}  // namespace

int main(int argc, char** argv) {
  gw::OpenMissingStandardDescriptors();
  // Only the one word alone: any other command line is the door's, as DOS
  // would hand it over.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", gw::kProgramName, GATEWD_VERSION);
    return 0;
  }
  const std::string tail = gw::commandTail(argc, argv);
  const std::string typedTail = gw::typedCommandTail(argc, argv);
  gw::ProgramExit end{0};
  gw::RunState run;
  try {
    const std::optional<int> badHandle = nameHandedLine(typedTail);
    {
      gw::HostPlatform platform;
      platform.Process().SetLastWords([&run] { tellSysop(run, gw::ProgramExit{1}); });
      end = gw::RunGateWd(platform, tail, run, typedTail);
    }
    if (badHandle && end.ending == gw::Ending::kNoLine)
      end.message = std::string(gw::kProgramName) + ": COM1 cannot be opened: handle " +
                    std::to_string(*badHandle) + " of the DOOR32.SYS is not an open descriptor";
  } catch (const gw::ProgramExit& e) {
    end = e;
    end.code = gw::failureReturnCode(tail, gw::DosFiles(), end);
  } catch (const gw::DosError& e) {
    end = {gw::failureReturnCode(tail, gw::DosFiles()),
           std::string(gw::kProgramName) + ": error " + std::to_string(e.number)};
  } catch (const std::exception& e) {
    end = {gw::failureReturnCode(tail, gw::DosFiles()), std::string(gw::kProgramName) + ": " + e.what()};
  }
  // A sysop's terminal that stopped reading must not hold up the ending.
  if (!end.message.empty()) gw::WriteWithoutWaiting(2, gw::Cp437Lines(end.message + "\r\n"));
  tellSysop(run, end);
  return end.code;
}
