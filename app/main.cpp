// GateWd: the door on the host. Reads the host's settings once, binds the
// host platform and runs the door; the platform's destructor hands the
// terminal and the line back before the return code goes to the BBS. Every
// run then tells the sysop in one line what became of the call (on standard
// error unless that is the caller's line), and appends it to the call log
// when GATEWD_LOG names one.
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "app/CallSummary.h"
#include "app/CommandLine.h"
#include "app/DropFile.h"
#include "app/GateWd.h"
#include "app/Startup.h"
#include "platform/files/DosFiles.h"
#include "platform/Dos.h"
#include "platform/console/Cp437.h"
#include "platform/console/TerminalWriter.h"
#include "platform/host/CallLog.h"
#include "platform/host/HostConfig.h"
#include "platform/host/HostPlatform.h"

namespace {

// `quiet`: standard error is the caller's line, so only the log is told.
void tellSysop(const gw::RunState& run, const gw::ProgramExit& end, const std::string& log, bool quiet) {
  // Outside text (the caller's name, paths) only as glyphs, here and in the log.
  const std::string summary = gw::Cp437ToUtf8(gw::callSummary(run, end));
  if (!quiet) gw::WriteWithoutWaiting(2, std::string(gw::kProgramName) + ": " + summary + "\r\n");
  if (log.empty()) return;
  const std::string problem = gw::AppendCallLog(log, summary);
  if (!problem.empty() && !quiet)
    gw::WriteWithoutWaiting(2, gw::Cp437Lines(std::string(gw::kProgramName) + ": " + problem + "\r\n"));
}

// A DOOR32.SYS hands the line down by its descriptor: checked before the
// door opens any descriptor of its own (so that a handle not open is never
// taken for one of ours), and before the host chooses the local console,
// which must never be that line. The file is found as the BBS spelled it.
void nameHandedLine(const std::string& typedTail, gw::HostConfig& config) {
  const gw::DosFiles files(config.drives);
  const std::optional<gw::Door32Line> line =
      gw::readDoor32Line(gw::dropFileName(gw::splitCommandTail(typedTail).dropPath, files), files);
  if (!line) return;
  config.knownPort = line->commType == 0 ? 0 : 1;
  if (line->commType == 0) return;
  gw::AddHandedLine(config, gw::CheckHandedLine(line->commType, line->handle));
}

constexpr const char* kUsage =
    "Usage: GateWd CONFIGURATION /DROPFILE\n"
    "       GateWd CONFIGURATION /      a local try-out at this terminal, for \"Unknown\"\n"
    "       GateWd --help | --version\n"
    "Checks the caller that the BBS's drop file describes against the access list\n"
    "that CONFIGURATION names and ends with return code 0 (let in: start the\n"
    "protected door) or 1 (kept out). See GateWd(1).\n";

}  // namespace

int main(int argc, char** argv, char** envp) {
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
  gw::HostConfig config = gw::ReadHostConfig(envp);
  gw::ProgramExit end{0};
  gw::RunState run;
  bool quiet = false;
  try {
    nameHandedLine(typedTail, config);
    {
      gw::HostPlatform platform(config);
      platform.Process().SetLastWords(
          [&] { tellSysop(run, gw::ProgramExit{1}, config.log, platform.StderrIsLine()); });
      try {
        end = gw::RunGateWd(platform, tail, run, typedTail);
      } catch (...) {
        quiet = platform.StderrIsLine();
        throw;
      }
      quiet = platform.StderrIsLine();
    }
    const auto unusable = config.unusable.find(1);
    if (unusable != config.unusable.end() && end.ending == gw::Ending::kNoLine)
      end.message = std::string(gw::kProgramName) + ": COM1 cannot be opened: " + unusable->second;
  } catch (const gw::ProgramExit& e) {
    end = e;
    end.code = gw::failureReturnCode(run, tail, gw::DosFiles(config.drives), end);
  } catch (const gw::DosError& e) {
    end = {gw::failureReturnCode(run, tail, gw::DosFiles(config.drives)),
           std::string(gw::kProgramName) + ": error " + std::to_string(e.number)};
  } catch (const std::exception& e) {
    end = {gw::failureReturnCode(run, tail, gw::DosFiles(config.drives)),
           std::string(gw::kProgramName) + ": " + e.what()};
  }
  // A sysop's terminal that stopped reading must not hold up the ending.
  if (!end.message.empty() && !quiet) gw::WriteWithoutWaiting(2, gw::Cp437Lines(end.message + "\r\n"));
  tellSysop(run, end, config.log, quiet);
  return end.code;
}
