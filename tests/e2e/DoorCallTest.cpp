// Whole calls through the real GateWd: a caller on a socket pair or a pty,
// the sysop on a pty console, real files in a temporary door directory.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/CallFiles.h"
#include "DoorProcess.h"

namespace gw::e2e {
namespace {

using namespace test;

const std::string kDeny = Config("1");
const std::string kAllow = Config("2");

DoorOptions WithLine(Line line) {
  DoorOptions o;
  o.line = line;
  return o;
}

DoorOptions WithEnv(const std::string& name, const std::string& value) {
  DoorOptions o;
  o.env[name] = value;
  return o;
}

struct Fixture {
  DoorDir dir;
  explicit Fixture(const std::string& config, const std::string& list = "") {
    dir.Write("GATEWD1.CFG", config);
    if (!list.empty()) dir.Write("GATEWD.LST", list);
    dir.AddGateExit();
  }
};

TEST(DoorCall, LocalTryOutLetsUnknownInInDenyMode) {
  Fixture f(kDeny);
  DoorProcess door(f.dir, {"gatewd1.cfg", "/"}, WithLine(Line::kNone));
  EXPECT_TRUE(door.ConsoleSees("please wait while I verify your access."));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ConsoleRestored());
  EXPECT_TRUE(f.dir.Exists("GATEWD.LST"));  // the check leaves an empty list behind
}

struct VerdictCase {
  const char* name;
  const std::string* config;
  const char* listed;      // a name on the list
  const char* expect;      // a line the caller must receive
  int code;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, EndsWithItsReturnCode) {
  const VerdictCase& c = GetParam();
  Fixture f(*c.config, Record(c.listed));
  f.dir.Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  DoorProcess door(f.dir, {"gatewd1.cfg", "/dorinfo1.def"});
  ASSERT_TRUE(door.CallerSees(c.expect)) << door.CallerBytes();
  if (c.code == 1) {
    ASSERT_TRUE(door.CallerSees("Press a key to continue"));
    door.CallerSends("x");
  }
  EXPECT_EQ(door.Wait(), c.code);
  EXPECT_TRUE(door.ConsoleRestored());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Verdict,
    ::testing::Values(
        VerdictCase{"DenyNotListed", &kDeny, "Someone Else", "You weren't on the list John, enjoy the game.", 0},
        VerdictCase{"DenyListed", &kDeny, "John Doe", "Sorry John, you may NOT access this door. ", 1},
        VerdictCase{"AllowListed", &kAllow, "John Doe", "You were on the list John, enjoy the game.", 0},
        VerdictCase{"AllowNotListed", &kAllow, "Someone Else", ", you may NOT access this door. ", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DoorCall, RefusedCallerLeavesWithOneWhenGateExitIsMissing) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", kDeny);
  dir.Write("GATEWD.LST", Record("John Doe"));
  dir.Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"});
  ASSERT_TRUE(door.CallerSees("Press a key to continue"));
  door.CallerSends("x");
  ASSERT_TRUE(door.CallerSees("Error 53 in line 700"));
  EXPECT_EQ(door.Wait(), 1);
  EXPECT_NE(dir.Read("Gate-Wd.ERR").find(" ERROR  53  AT LINE  700  ON "), std::string::npos)
      << dir.Read("Gate-Wd.ERR");
}

TEST(DoorCall, ModeratorAddsANameFromTheLine) {
  Fixture f(kDeny);
  f.dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  DoorProcess door(f.dir, {"gatewd1.cfg", "/dorinfo1.def"});
  ASSERT_TRUE(door.CallerSees("Your selection: ")) << door.CallerBytes();
  door.CallerSends("1");
  ASSERT_TRUE(door.CallerSees("Name to add: "));
  door.CallerSends("bad caller\r");
  ASSERT_TRUE(door.CallerSees("Bad Caller has been added to the list."));
  EXPECT_EQ(f.dir.Read("GATEWD.LST"), Record("Bad Caller"));
  door.ForgetCallerBytes();
  ASSERT_TRUE(door.CallerSees("Your selection: "));
  door.CallerSends("e");
  EXPECT_EQ(door.Wait(), 0);
}

TEST(DoorCall, UsageScreenWithoutArguments) {
  DoorDir dir;
  DoorProcess door(dir, {}, WithLine(Line::kNone));
  EXPECT_TRUE(door.ConsoleSees("Gatewarden requires command line parameters;"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ConsoleRestored());
}

// --help and --version only as the whole command line; anything else is the
// door's command tail, as DOS hands it over.
TEST(DoorCall, HelpAndVersionOnlyAsTheWholeCommandLine) {
  struct {
    std::vector<std::string> args;
    const char* shown;
    bool answered;  // by the option, before the door takes the terminal
  } const cases[] = {
      {{"--help"}, "Usage: GateWd CONFIGURATION /DROPFILE\r\n", true},
      {{"--version"}, "GateWd 1.", true},
      {{"--HELP"}, "ERROR: --HELP not found or BBS type not recognized", false},
      {{"--help", "x"}, "ERROR: --HELP X not found or BBS type not recognized", false},
      {{"", "--version"}, "ERROR: --VERSION not found or BBS type not recognized", false},
  };
  for (const auto& c : cases) {
    DoorDir dir;
    DoorProcess door(dir, c.args, WithLine(Line::kNone));
    EXPECT_TRUE(door.ConsoleSees(c.shown)) << c.args[0] << ": " << door.ConsoleBytes();
    EXPECT_EQ(door.Wait(), 0) << c.args[0];
    EXPECT_EQ(door.ConsoleBytes().find("\x1b[") == std::string::npos, c.answered) << c.args[0];
  }
}

TEST(DoorCall, UnknownDropFileShowsTheErrorScreen) {
  Fixture f(kDeny);
  DoorProcess door(f.dir, {"gatewd1.cfg", "/nosuch.def"}, WithLine(Line::kNone));
  EXPECT_TRUE(door.ConsoleSees("ERROR: NOSUCH.DEF not found or BBS type not recognized"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ConsoleRestored());
}

// Ways a call ends early while the door waits for a key: at the moderator's
// menu the ending's own code 0; once a refusal is on the screen always 1.
struct EndingCase {
  const char* name;
  bool atRefusal;
  void (*act)(DoorProcess&);
  bool lineDropped;  // the door hangs up itself
  int code;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class Ending : public ::testing::TestWithParam<EndingCase> {};

TEST_P(Ending, EndsWithItsCode) {
  const EndingCase& c = GetParam();
  Fixture f(kDeny, Record("John Doe"));
  f.dir.Write("DORINFO1.DEF", c.atRefusal ? Dorinfo("JOHN", "DOE") : Dorinfo("SAM", "SYSOP"));
  DoorProcess door(f.dir, {"gatewd1.cfg", "/dorinfo1.def"});
  ASSERT_TRUE(door.CallerSees(c.atRefusal ? "Press a key to continue" : "Your selection: "));
  c.act(door);
  EXPECT_EQ(door.Wait(), c.code);
  EXPECT_TRUE(door.ConsoleRestored());
  if (c.lineDropped) {
    EXPECT_TRUE(door.CallerLineEnded());
  }
}

void CallerHangsUp(DoorProcess& d) { d.HangUpCaller(); }
void SysopHangsUp(DoorProcess& d) { d.SysopTypes("\x1bh"); }
void SysopExits(DoorProcess& d) { d.SysopTypes("\x1bx"); }
void SysopReturns(DoorProcess& d) { d.SysopTypes("\x1br"); }
void HangUpSignal(DoorProcess& d) { d.Signal(SIGHUP); }
void TermSignal(DoorProcess& d) { d.Signal(SIGTERM); }

INSTANTIATE_TEST_SUITE_P(
    Calls, Ending,
    ::testing::Values(EndingCase{"MenuCallerHangsUp", false, CallerHangsUp, false, 1},
                      EndingCase{"MenuSysopHangsUp", false, SysopHangsUp, true, 1},
                      EndingCase{"MenuSysopExits", false, SysopExits, false, 0},
                      EndingCase{"MenuSysopReturns", false, SysopReturns, false, 0},
                      EndingCase{"MenuHangUpSignal", false, HangUpSignal, false, 1},
                      EndingCase{"MenuTermSignal", false, TermSignal, false, 1},
                      EndingCase{"RefusalSysopExits", true, SysopExits, false, 1},
                      EndingCase{"RefusalCallerHangsUp", true, CallerHangsUp, false, 1},
                      EndingCase{"RefusalSysopHangsUp", true, SysopHangsUp, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DoorCall, CallersEscapeSequencesAreNoSysopKeys) {
  Fixture f(kDeny, Record("John Doe"));
  f.dir.Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  DoorProcess door(f.dir, {"gatewd1.cfg", "/dorinfo1.def"});
  ASSERT_TRUE(door.CallerSees("Press a key to continue"));
  door.CallerSends("\x1bh");  // ESC is the key; the refusal goes on to GATEEXIT
  EXPECT_EQ(door.Wait(), 1);
}

TEST(DoorCall, CallerOnAPtyLine) {
  Fixture f(kDeny);
  f.dir.Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  DoorProcess door(f.dir, {"gatewd1.cfg", "/dorinfo1.def"}, WithLine(Line::kPty));
  EXPECT_TRUE(door.CallerSees("You weren't on the list John, enjoy the game.")) << door.CallerBytes();
  EXPECT_EQ(door.Wait(), 0);
}

TEST(DoorCall, ShellReturnsToTheDoor) {
  Fixture f(kDeny, Record("John Doe"));
  f.dir.Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  f.dir.Write("shell.sh", "#!/bin/sh\necho shell-ran > shell.out\n");
  f.dir.MakeExecutable("shell.sh");
  DoorProcess door(f.dir, {"gatewd1.cfg", "/dorinfo1.def"},
                   WithEnv("COMSPEC", f.dir.Path() + "/shell.sh"));
  ASSERT_TRUE(door.CallerSees("Press a key to continue"));
  door.SysopTypes("\x1bj");
  ASSERT_TRUE(door.CallerSees("The Sysop has Returned from DOS, Thanks for Waiting!"))
      << door.CallerBytes();
  door.CallerSends("x");
  EXPECT_EQ(door.Wait(), 1);
  EXPECT_EQ(f.dir.Read("shell.out"), "shell-ran\n");
  EXPECT_TRUE(door.ConsoleRestored());
}

}  // namespace
}  // namespace gw::e2e
