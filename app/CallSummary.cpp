#include "app/CallSummary.h"

#include "app/Tables.h"

namespace gw {

namespace {

bool isFileError(int number) { return number >= kBadFileNameOrNumber && number <= kPathNotFound; }

// The one file each section works on: the configuration in 200, GATEEXIT
// in the refused caller's closing, the access list (and its copy) everywhere
// after, the moderator's menu (700 too) included.
std::string sectionFile(unsigned line, const RunState& run) {
  if (line == section::kConfig) return run.configPath;
  if (line == section::kClosing && run.refused) return "GATEEXIT.EXE";
  if (line > section::kConfig && line < section::kTrap) return run.listPath;
  return {};
}

const char* endingText(Ending ending) {
  switch (ending) {
    case Ending::kNormal: break;
    case Ending::kTimeLimit: return "time limit";
    case Ending::kInactivity: return "inactivity";
    case Ending::kSysopHangUp: return "sysop's key: hung up";
    case Ending::kSysopExit: return "sysop's key: back to the BBS";
    case Ending::kCarrierLost: return "lost carrier";
    case Ending::kSignal: return "signal";
    case Ending::kNoLine: return "line cannot be opened";
  }
  return nullptr;
}

// What the moderation came to, when it came to anything.
std::string verdict(const RunState& run) {
  if (run.moderatorMenu) return "moderator's menu";
  if (run.refusalShown) return "refused";
  if (run.letIn) return "let in";
  return {};
}

// The verdict, the ending that came after it, or how the run ended before one.
std::string callOutcome(const RunState& run, const ProgramExit& exit) {
  const std::string judged = verdict(run);
  if (const char* ending = endingText(exit.ending))
    return judged.empty() ? ending : judged + ", then " + ending;
  if (!run.failure.empty()) return judged.empty() ? run.failure : judged + ", then " + run.failure;
  if (!run.outcome.empty()) return run.outcome;
  return judged.empty() ? "ended" : judged;
}

}  // namespace

std::string failureText(int number, unsigned line, const RunState& run) {
  std::string text = "error " + NumberText(number) + " in line " + NumberText(static_cast<int>(line));
  const char* meaning = DosErrorText(number);
  if (meaning == nullptr) return text;
  text += " (";
  text += meaning;
  const std::string file = isFileError(number) ? sectionFile(line, run) : std::string();
  if (!file.empty()) text += ": " + file;
  return text + ")";
}

std::string callSummary(const RunState& run, const ProgramExit& exit) {
  std::string who = run.caller.empty() ? "no caller" : run.caller;
  if (!run.line.empty()) who += " on " + run.line;
  std::string line = who + ": " + callOutcome(run, exit) + ", return code " + NumberText(exit.code);
  if (!run.listDamage.empty()) line += "; " + run.listDamage;
  return line;
}

}  // namespace gw
