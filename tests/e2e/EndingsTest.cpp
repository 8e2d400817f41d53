// Every way a call ends, for a local session, a caller on an inherited
// socket and a caller on a pty line: the return code, the local terminal
// handed back as found, the caller's line dropped only by the endings that
// hang up, and nothing of the door left behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/CallFiles.h"
#include "DoorProcess.h"

namespace gw::e2e {
namespace {

using namespace test;

enum class Where { kLocal, kSocket, kPty };

const char* WhereName(Where w) {
  switch (w) {
    case Where::kLocal: return "Local";
    case Where::kSocket: return "Socket";
    case Where::kPty: return "Pty";
  }
  return "";
}


// Stands in for the companion program: notes the descriptors it was given.
const char* kFdListingGateExit = "#!/bin/sh\nls -l /proc/$$/fd > fds.txt 2>&1\nexit 1\n";

enum class Caller { kOther, kListed, kModerator };

struct EndingCase {
  const char* name;
  Caller caller;
  const char* minutes;
  bool withConfig;
  const char* waitFor;            // a word on the screen before the action; empty: none
  void (*act)(DoorProcess&, Where);
  int code;
  bool hangsUp;
  bool localToo;                  // meaningful in a local session
  bool lineToo;                   // meaningful with a line
};

void Nothing(DoorProcess&, Where) {}
void PressKey(DoorProcess& d, Where w) { w == Where::kLocal ? d.SysopTypes("x") : d.CallerSends("x"); }
void ChooseExit(DoorProcess& d, Where w) { w == Where::kLocal ? d.SysopTypes("e") : d.CallerSends("e"); }
void AltH(DoorProcess& d, Where) { d.SysopTypes("\x1bh"); }
void AltX(DoorProcess& d, Where) { d.SysopTypes("\x1bx"); }
void AltR(DoorProcess& d, Where) { d.SysopTypes("\x1br"); }
void CallerGone(DoorProcess& d, Where) { d.HangUpCaller(); }
void Hup(DoorProcess& d, Where) { d.Signal(SIGHUP); }
void Term(DoorProcess& d, Where) { d.Signal(SIGTERM); }
void Int(DoorProcess& d, Where) { d.Signal(SIGINT); }
void Quit(DoorProcess& d, Where) { d.Signal(SIGQUIT); }
void Usr1(DoorProcess& d, Where) { d.Signal(SIGUSR1); }
void Alarm(DoorProcess& d, Where) { d.Signal(SIGALRM); }
void CpuLimit(DoorProcess& d, Where) { d.Signal(SIGXCPU); }
void BrokenPipe(DoorProcess& d, Where) { d.Signal(SIGPIPE); }

const EndingCase kEndings[] = {
    {"LetIn", Caller::kOther, "45", true, "", Nothing, 0, false, true, true},
    {"RefusedThroughGateExit", Caller::kListed, "45", true, "continue", PressKey, 1, false, true, true},
    {"ModeratorExits", Caller::kModerator, "45", true, "lection:", ChooseExit, 0, false, true, true},
    {"ErrorTrap", Caller::kOther, "45", false, "", Nothing, 0, false, true, true},
    {"TimeLimit", Caller::kModerator, "1", true, "", Nothing, 1, true, true, true},
    {"Inactivity", Caller::kModerator, "45", true, "", Nothing, 1, true, true, true},
    {"AltH", Caller::kModerator, "45", true, "lection:", AltH, 1, true, true, true},
    {"AltX", Caller::kModerator, "45", true, "lection:", AltX, 0, false, true, true},
    {"AltR", Caller::kModerator, "45", true, "lection:", AltR, 0, false, true, true},
    {"LostCarrier", Caller::kModerator, "45", true, "lection:", CallerGone, 1, false, false, true},
    {"HangUpSignal", Caller::kModerator, "45", true, "lection:", Hup, 1, false, true, true},
    {"TermSignal", Caller::kModerator, "45", true, "lection:", Term, 1, false, true, true},
    // Any signal that would kill the door ends it as SIGTERM does: after a
    // refusal with 1, never with a code a BBS script could take for 0.
    {"IntSignalAfterRefusal", Caller::kListed, "45", true, "continue", Int, 1, false, true, true},
    {"QuitSignalAfterRefusal", Caller::kListed, "45", true, "continue", Quit, 1, false, true, true},
    {"Usr1SignalAfterRefusal", Caller::kListed, "45", true, "continue", Usr1, 1, false, true, true},
    {"AlarmSignalAfterRefusal", Caller::kListed, "45", true, "continue", Alarm, 1, false, true, true},
    {"PipeSignalAfterRefusal", Caller::kListed, "45", true, "continue", BrokenPipe, 1, false, true, true},
    {"CpuLimitSignalAfterRefusal", Caller::kListed, "45", true, "continue", CpuLimit, 1, false, true, false},
    {"Usr1Signal", Caller::kModerator, "45", true, "lection:", Usr1, 1, false, true, true},
};

struct Param {
  const EndingCase* ending;
  Where where;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.ending->name << WhereName(p.where); }

class Endings : public ::testing::TestWithParam<Param> {};

// The descriptors GATEEXIT.EXE was started with, as "fd -> target", other
// than those of the shell running it: 0, 1 and 2 and the shell's copies of
// the console, the script itself, and the clock library of the test run.
std::vector<std::string> ExtraDescriptors(const std::string& listing) {
  std::vector<std::pair<std::string, std::string>> fds;
  std::string console;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const size_t blank = line.rfind(' ', arrow - 1);
    fds.emplace_back(line.substr(blank + 1, arrow - blank - 1), line.substr(arrow + 4));
    if (fds.back().first == "0") console = fds.back().second;
  }
  std::vector<std::string> extra;
  for (const auto& [fd, target] : fds) {
    if (fd == "0" || fd == "1" || fd == "2" || target == console) continue;
    if (target.ends_with("GATEEXIT.EXE") || target.starts_with("/dev/shm/faketime")) continue;
    extra.push_back(fd + " -> " + target);
  }
  return extra;
}

TEST_P(Endings, CodeTerminalLineAndNothingLeft) {
  const EndingCase& c = *GetParam().ending;
  const Where where = GetParam().where;
  DoorDir dir;
  if (c.withConfig) dir.Write("GATEWD1.CFG", Config());
  dir.Write("GATEWD.LST", Record("John Doe"));
  dir.Write("GATEEXIT.EXE", kFdListingGateExit);
  dir.MakeExecutable("GATEEXIT.EXE");
  const bool local = where == Where::kLocal;
  const char* first = c.caller == Caller::kModerator ? "SAM" : c.caller == Caller::kListed ? "JOHN" : "MARY";
  const char* last = c.caller == Caller::kModerator ? "SYSOP" : "DOE";
  dir.Write("DORINFO1.DEF", Dorinfo(first, last, {.local = local, .minutes = c.minutes}));

  DoorOptions options;
  options.line = local ? Line::kNone : where == Where::kSocket ? Line::kSocket : Line::kPty;
  options.bbsHoldsLine = true;
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  if (*c.waitFor != '\0') {
    ASSERT_TRUE(door.ConsoleSees(c.waitFor)) << door.ConsoleBytes();
  }

  const auto acted = std::chrono::steady_clock::now();
  c.act(door, where);
  EXPECT_EQ(door.Wait(60), c.code);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - acted).count();
  std::printf("figure: %s %s ended %.2f s after the action\n", c.name, WhereName(where), seconds);

  EXPECT_TRUE(door.ConsoleRestored());
  EXPECT_TRUE(door.ConsoleReleased()) << "something still holds the console";
  if (where == Where::kSocket && c.act != CallerGone) {
    // The BBS still holds the line: it ends only when the door hung it up.
    EXPECT_EQ(door.CallerLineEnded(c.hangsUp ? 5 : 0.3), c.hangsUp);
  }
  if (c.caller == Caller::kListed && c.act == PressKey) {  // through GATEEXIT.EXE, which lists what it was given
    const std::vector<std::string> extra = ExtraDescriptors(dir.Read("fds.txt"));
    ASSERT_FALSE(dir.Read("fds.txt").empty());
    if (local) {
      EXPECT_TRUE(extra.empty()) << ::testing::PrintToString(extra);
    } else {
      // The caller's line, and nothing else of the door.
      ASSERT_EQ(extra.size(), 1u) << ::testing::PrintToString(extra);
      EXPECT_TRUE(extra[0].find(where == Where::kSocket ? "socket:" : "/dev/pts/") != std::string::npos)
          << extra[0];
    }
  }
}

std::vector<Param> AllEndings() {
  std::vector<Param> all;
  for (const EndingCase& c : kEndings)
    for (Where w : {Where::kLocal, Where::kSocket, Where::kPty})
      if (w == Where::kLocal ? c.localToo : c.lineToo) all.push_back({&c, w});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Calls, Endings, ::testing::ValuesIn(AllEndings()), [](const auto& info) {
  return std::string(info.param.ending->name) + WhereName(info.param.where);
});

// A line that drops is noticed however it drops, within a second of the
// door's next poll.
struct DropCase {
  const char* name;
  Line line;
  void (*drop)(DoorProcess&);
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Drops : public ::testing::TestWithParam<DropCase> {};

TEST_P(Drops, EndTheCallAsALostCarrier) {
  const DropCase& c = GetParam();
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config());
  dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP", {.minutes = "45"}));
  DoorOptions options;
  options.line = c.line;
  options.bbsHoldsLine = true;
  options.fastClock = false;  // real time, so that the figure is the door's own
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.CallerSees("Your selection: "));
  const auto dropped = std::chrono::steady_clock::now();
  c.drop(door);
  EXPECT_EQ(door.Wait(5), 1);  // nobody left for the protected door
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - dropped).count();
  std::printf("figure: %s noticed, door ended %.3f s after the drop\n", c.name, seconds);
  EXPECT_TRUE(door.ConsoleRestored());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Drops,
    ::testing::Values(DropCase{"UnixEndOfFile", Line::kSocket, [](DoorProcess& d) { d.EndCallerOutput(); }},
                      DropCase{"UnixClose", Line::kSocket, [](DoorProcess& d) { d.HangUpCaller(); }},
                      DropCase{"TcpClose", Line::kTcp, [](DoorProcess& d) { d.HangUpCaller(); }},
                      DropCase{"TcpReset", Line::kTcp, [](DoorProcess& d) { d.ResetCaller(); }},
                      DropCase{"PtyHangUp", Line::kPty, [](DoorProcess& d) { d.HangUpCaller(); }},
                      DropCase{"HangUpSignal", Line::kSocket, [](DoorProcess& d) { d.Signal(SIGHUP); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw::e2e
