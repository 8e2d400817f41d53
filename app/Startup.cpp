// The start-up sequence, in the order the framework and the trap need.
#include "app/Startup.h"

#include "app/AccessCheck.h"
#include "app/DropFile.h"
#include "app/ModeratorConfig.h"
#include "app/Tables.h"
#include "platform/Dos.h"

namespace gw {

namespace {

constexpr int kFlowRtsCts = 2;

constexpr std::string_view kUsage[] = {
    "Gatewarden requires command line parameters;",
    "",
    "GateWd gatewd1.cfg /dorinfo1.def",
    "\\        \\           \\",
    " exe file \\           \\",
    "           config file \\",
    "                        BBS drop file",
    "",
    " Don't forget the spaces and the backslash",
    "",
};

// A local session's shut-down clears the screen the usage stood on; the
// sysop gets it again on the terminal once the door has given it back.
[[noreturn]] void endAfterUsage(Door& door) {
  try {
    door.DoorShutdown();
  } catch (ProgramExit& exit) {
    if (door.LocalMode() && exit.message.empty()) {
      for (std::string_view line : kUsage) exit.message.append(line).append("\n");
      exit.message.pop_back();  // main ends the message
    }
    throw;
  }
}

}  // namespace

CommandTail splitCommandTail(std::string_view tail) {
  const size_t at = tail.find('/');
  if (at == std::string_view::npos) return {0, std::string(tail)};
  return {at + 1, std::string(tail.substr(at + 1))};
}

std::string configPathOf(std::string_view tail, size_t slash) {
  if (slash < 2) throw DosError{kIllegalFunctionCall};
  return ProperCase(tail.substr(0, slash - 2));
}

void showUsage(Door& door) {
  door.ClearScreen();
  door.BlankLines(2);
  for (std::string_view line : kUsage) door.PrintLine(line);
}

bool configReadsAsAllowMode(std::string_view tail, const FileServices& files) {
  const CommandTail split = splitCommandTail(tail);
  if (split.slash < 2) return false;
  try {
    return readsAsAllowMode(readModeratorConfig(configPathOf(tail, split.slash), files));
  } catch (const DosError&) {
    return false;
  }
}

void runStartup(Platform& platform, Door& door, std::string_view tail, RunState& run,
                std::string_view typedTail) {
  const CommandTail split = splitCommandTail(tail);
  run.allowMode = configReadsAsAllowMode(tail, platform.Files());
  std::string node;
  DoorSession session = noDropFileSession();
  const bool typed = typedTail.size() == tail.size();
  if (!split.dropPath.empty()) {
    const std::string spelled = typed ? std::string(typedTail.substr(split.slash)) : split.dropPath;
    try {
      session = readDropFile(dropFileName(spelled, platform.Files()), platform, &node);
    } catch (ProgramExit&) {
      run.outcome = "drop file " + split.dropPath + " not found or not recognized";
      throw;
    }
  }
  const ColourStrings colours = fillColourStrings(session.graphicsMode);
  session.callerName = ProperCase(session.callerName);
  run.caller = session.callerName;
  run.line = !node.empty() ? "node " + node : session.commPort == "0" ? "local" : "COM" + session.commPort;

  DoorMessageTable messages = fillDoorMessages(session, colours);
  const DoorSettingTable settings = fillDoorSettings();
  std::string& keyHelp = messages[DoorMessage::kKeyHelpLine];
  writeLabel(keyHelp, kEmulationLabelColumn, emulationLabel(session.graphicsMode));
  writeLabel(keyHelp, kMultitaskerLabelColumn, multitaskerLabel(door.DetectMultitasker()));

  int linkMode = kLinkFossil;
  int flowCode = kFlowRtsCts;
  int irq = 0;
  door.DoorInit(messages, settings, linkMode, flowCode, irq);
  // A drop file that says local may still be a call on the line the host
  // names for port 0.
  if (run.line == "local" && !door.LocalMode()) run.line = "COM0";
  run.trapArmed = true;
  Section stage(run, section::kStartup);

  if (split.slash == 0) {
    run.outcome = "usage screen";
    showUsage(door);
    endAfterUsage(door);
  }
  stage.enter(section::kConfig);
  run.configPath = configPathOf(tail, split.slash);
  run.configTyped = std::string((typed ? typedTail : tail).substr(0, split.slash - 2));
  const ModeratorConfig config = readModeratorConfig(run.configPath, platform.Files());
  // For the messages, which are code page 437: the path itself keeps the
  // host's bytes (UTF-8 most likely).
  run.listPath = inCodePage437({config.listPath}).front();
  run.allowMode = readsAsAllowMode(config);
  Moderation moderation{platform, door, session, colours, config, run};
  runAccessCheck(moderation);
}

}  // namespace gw
