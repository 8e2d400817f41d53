// The sysop's terminal as the door meets it on a real host: one that stops
// reading (a suspended terminal, a stalled ssh session) never holds up the
// call or its endings, and a door started without standard input has no
// keyboard rather than a stray descriptor read as one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "support/CallFiles.h"
#include "DoorProcess.h"

namespace gw::e2e {
namespace {

using namespace test;

std::string Names(int count) {
  std::string list;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Name %03d", i);
    list += Record(name);
  }
  return list;
}

// The file status flags of the door's descriptor `fd` (shared with the
// sysop's shell).
long StatusFlags(int pid, int fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  std::string key;
  while (in >> key) {
    if (key == "flags:") {
      std::string octal;
      in >> octal;
      return std::stol(octal, nullptr, 8);
    }
  }
  return -1;
}

struct Moderated {
  DoorDir dir;
  explicit Moderated(bool local = false) {
    dir.Write("GATEWD1.CFG", Config());
    dir.Write("GATEWD.LST", Names(200));
    dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP", {.local = local, .minutes = "45"}));
  }
};

// Pages through the whole list as the caller.
void ViewAllPages(DoorProcess& door) {
  door.CallerSends("V");
  for (int page = 0; page < 30 && !door.CallerSees("Name 200", 0.2); ++page) {
    if (!door.CallerSees("Continue [Y/n]? ", 5)) return;
    door.ForgetCallerBytes();
    door.CallerSends("Y");
  }
}

TEST(SysopTerminal, ThatStopsReadingHoldsNothingUpAndIsRedrawnOnceItDrains) {
  Moderated m;
  DoorOptions options;
  options.bbsHoldsLine = true;
  DoorProcess door(m.dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.CallerSees("Your selection: "));
  const long flags = StatusFlags(door.Pid(), 1);
  door.ConsoleStops(true);
  ViewAllPages(door);
  ASSERT_TRUE(door.CallerSees("Press a key to continue")) << "the call froze";
  EXPECT_EQ(StatusFlags(door.Pid(), 1), flags) << "the shell's file status flags changed";
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_EQ(door.ConsoleBytes().find("Press a key to continue"), std::string::npos);
  door.ConsoleStops(false);
  EXPECT_TRUE(door.ConsoleSees("Press a key to continue")) << "not drawn once the terminal drained";
  door.CallerSends("xE");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ConsoleRestored());
}

struct StallCase {
  const char* name;
  bool fromStart;  // stopped before the door starts
  int sig;
  bool local = false;  // a local session: nothing to watch but the clock
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledTerminal : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledTerminal, SignalEndsTheDoorAtOnce) {
  const StallCase& c = GetParam();
  Moderated m(c.local);
  DoorOptions options;
  options.line = c.local ? Line::kNone : Line::kSocket;
  options.bbsHoldsLine = true;
  options.fastClock = false;  // real time, so that the figure is the door's own
  DoorProcess door(m.dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  if (c.fromStart) door.ConsoleStops(true);
  if (c.local) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well into the call
  } else {
    ASSERT_TRUE(door.CallerSees("Your selection: "));
  }
  if (!c.fromStart) {
    door.ConsoleStops(true);
    door.CallerSends("V");
    ASSERT_TRUE(door.CallerSees("Continue [Y/n]? "));
  }
  const auto sent = std::chrono::steady_clock::now();
  door.Signal(c.sig);
  EXPECT_EQ(door.Wait(3), 1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  std::printf("figure: %s ended %.3f s after the signal\n", c.name, seconds);
  door.ConsoleStops(false);
  EXPECT_TRUE(door.ConsoleRestored());
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledTerminal,
                         ::testing::Values(StallCase{"TermFromStart", true, SIGTERM},
                                           StallCase{"HangUpFromStart", true, SIGHUP},
                                           StallCase{"TermWhileViewing", false, SIGTERM},
                                           StallCase{"HangUpWhileViewing", false, SIGHUP},
                                           StallCase{"TermLocalFromStart", true, SIGTERM, true},
                                           StallCase{"HangUpLocalFromStart", true, SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// `text` drawn as cells in `bytes`: after a glyph or the end of a cursor
// move, not inside an escape sequence's numbers.
bool Drawn(const std::string& bytes, const std::string& text) {
  for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
    const char before = at > 0 ? bytes[at - 1] : ' ';
    const char after = at + text.size() < bytes.size() ? bytes[at + text.size()] : ' ';
    if (before != '[' && before != ';' && !(before >= '0' && before <= '9') && after != ';' &&
        !(after >= '0' && after <= '9') && !(after >= 'A' && after <= 'Z'))
      return true;
  }
  return false;
}

// ALT keys typed faster than the door polls arrive in one read: each one is
// a sysop's hot key, none goes to the prompt.
TEST(SysopTerminal, AltKeysTypedTogetherAreAllHotKeys) {
  Moderated m(true);
  DoorOptions options;
  options.line = Line::kNone;
  options.fastClock = false;  // the minutes shown stay put
  DoorProcess door(m.dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.ConsoleSees("lection:"));
  const size_t mark = door.ConsoleBytes().size();
  door.SysopTypes("\x1b=\x1b=\x1b=\x1b=\x1b=");
  bool fifty = false;
  for (int i = 0; i < 50 && !fifty; ++i) {
    door.ConsoleSees("\x01", 0.05);  // collects what the door draws
    fifty = Drawn(door.ConsoleBytes().substr(mark), "50");
  }
  EXPECT_TRUE(fifty) << "five ALT-= did not give 45 + 5 minutes";
  door.SysopTypes("\x1b=\x1b=\x1bh");
  EXPECT_EQ(door.Wait(5), 1) << "ALT-H did not hang up";
}

// The caller's pty is the door's standard input, output and controlling
// terminal, and the port names it /dev/tty: the local console stays off the
// caller's line, so the caller's ESC j is two bytes for the menu and never
// the sysop's ALT-J (a shell as the door's account).
TEST(SysopTerminal, CallersLineNamedAsTheTerminalGetsNoLocalConsole) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config());
  dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  dir.Write("shell", "#!/bin/sh\ntouch shell-ran\n");
  dir.MakeExecutable("shell");
  DoorOptions options;
  options.line = Line::kNone;  // the "console" pty is the caller's line
  options.env["GATEWD_COM1"] = "/dev/tty";
  options.env["COMSPEC"] = dir.Path() + "/shell";
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.ConsoleSees("lection:"));
  EXPECT_EQ(door.ConsoleBytes().find("Hangup"), std::string::npos) << "the local status line is on the line";
  door.SysopTypes("\x1bj");
  door.ConsoleSees("\x01", 1);  // time for a shell to start
  door.SysopTypes("E");
  EXPECT_EQ(door.Wait(10), 0);
  EXPECT_FALSE(dir.Exists("shell-ran")) << "the caller's ESC j ran the sysop's shell";
}

// A drop-file path that carries terminal sequences (a window title, the
// clipboard): the error screen shows them as glyphs, none reaches the
// sysop's terminal as a control.
TEST(SysopTerminal, DropFilePathReachesTheTerminalOnlyAsGlyphs) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config());
  DoorOptions options;
  options.line = Line::kNone;
  DoorProcess door(dir, {"gatewd1.cfg", "/x\x1b]0;owned\x07\x1b]52;c;ZWNobw==\x07y.def"}, options);
  EXPECT_EQ(door.Wait(), 0);
  const std::string& shown = door.ConsoleBytes();
  EXPECT_NE(shown.find("not found or BBS type not recognized"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\x1b]"), std::string::npos) << "a sequence of the path got through";
  EXPECT_EQ(shown.find('\x07'), std::string::npos);
  EXPECT_NE(shown.find("\u2190]0;OWNED\u2022"), std::string::npos) << "the path as glyphs";
}

// `<&-`: descriptor 0 is /dev/null before anything else is opened, so the
// door's own descriptors (the signal one) never sit where keys are read.
TEST(SysopTerminal, ClosedStandardInputIsNoKeyboard) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config());
  dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP", {.local = true}));
  DoorOptions options;
  options.line = Line::kNone;
  options.closeStdin = true;
  options.fastClock = false;  // the clock library would take descriptor 0 before the door
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.ConsoleSees("lection:"));
  char target[64] = {};
  const std::string fd0 = "/proc/" + std::to_string(door.Pid()) + "/fd/0";
  ASSERT_GT(readlink(fd0.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/dev/null");
  for (int i = 0; i < 3; ++i) {
    door.Signal(SIGUSR2);  // would be read as keys from a signal descriptor on 0
    EXPECT_FALSE(door.ConsoleSees("Hanging", 0.1));
  }
  door.Signal(SIGTERM);
  EXPECT_EQ(door.Wait(5), 1);
  EXPECT_TRUE(door.ConsoleRestored());
}

}  // namespace
}  // namespace gw::e2e
