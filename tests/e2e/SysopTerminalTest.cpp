// The sysop's terminal as the door meets it on a real host: one that stops
// reading (a suspended terminal, a stalled ssh session) never holds up the
// call or its endings, and a door started without standard input has no
// keyboard rather than a stray descriptor read as one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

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

// The terminal drains while the door waits for a key with nothing else due
// (the real clock: its next status minute is far): the screen as it stands
// comes within a frame, not at the next minute.
TEST(SysopTerminal, ThatDrainsGetsTheScreenAtOnce) {
  Moderated m;
  DoorOptions options;
  options.bbsHoldsLine = true;
  options.fastClock = false;
  DoorProcess door(m.dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.CallerSees("Your selection: "));
  door.ConsoleStops(true);
  ViewAllPages(door);
  ASSERT_TRUE(door.CallerSees("Press a key to continue"));
  door.ConsoleSees("\x01", 0.3);  // the door settles in its wait
  ASSERT_EQ(door.ConsoleBytes().find("Press a key to continue"), std::string::npos);
  door.ConsoleStops(false);
  EXPECT_TRUE(door.ConsoleSees("Press a key to continue", 2)) << "not drawn when the terminal drained";
  door.CallerSends("xE");
  EXPECT_EQ(door.Wait(), 0);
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

// A paste at the sysop's terminal longer than the key buffer, with the Enter
// at its end: the whole name is stored.
TEST(SysopTerminal, PastedNameIsStoredWhole) {
  Moderated m(true);
  DoorOptions options;
  options.line = Line::kNone;
  DoorProcess door(m.dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.ConsoleSees("lection:"));
  door.SysopTypes("1");
  ASSERT_TRUE(door.ConsoleSees("Name to add:"));
  door.SysopTypes("abcdefghij klmnopqrst uvwxyzab\r");
  EXPECT_TRUE(door.ConsoleShows("Abcdefghij Klmnopqrst Uvwxyzab has been added to the list.", 10));
  const std::string list = m.dir.Read("GATEWD.LST");
  ASSERT_EQ(list.size(), Names(201).size());
  EXPECT_EQ(list.substr(Names(200).size()), Record("Abcdefghij Klmnopqrst Uvwxyzab"));
  door.SysopTypes("\x1bh");
  EXPECT_EQ(door.Wait(5), 1);
}

// The sysop's terminal resized as a window is (the door hears SIGWINCH).
void ResizeConsole(const DoorProcess& door, int rows, int cols) {
  const std::string tty = "/proc/" + std::to_string(door.Pid()) + "/fd/0";
  const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  EXPECT_EQ(ioctl(fd, TIOCSWINSZ, &ws), 0);
  close(fd);
}

// Where the cursor moves in `bytes` (ESC [ row ; col H), in order.
std::vector<std::pair<int, int>> Moves(const std::string& bytes) {
  std::vector<std::pair<int, int>> moves;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
    int row = 0, col = 0;
    char final = 0;
    if (std::sscanf(bytes.c_str() + at + 2, "%d;%d%c", &row, &col, &final) == 3 && final == 'H')
      moves.emplace_back(row, col);
  }
  return moves;
}

// The row the help line (" ALT: H/Hangup ...", the screen's row 24) is
// drawn on by the redraw that follows `mark`, 0 until there is one.
int HelpLineRow(const std::string& bytes) {
  const size_t clear = bytes.rfind("\x1b[2J");
  if (clear == std::string::npos) return 0;
  const size_t help = bytes.find("H/Hangup", clear);
  if (help == std::string::npos) return 0;
  const std::vector<std::pair<int, int>> moves = Moves(bytes.substr(clear, help - clear));
  return moves.empty() ? 0 : moves.back().first;
}

// A terminal of fewer than 25 rows or 80 columns keeps the status area on
// its last two rows, the screen above it cut from the top and the columns
// beyond its width cut; a resize redraws it at once.
TEST(SysopTerminal, SmallTerminalKeepsTheStatusAreaAndResizeRedraws) {
  Moderated m(true);
  DoorOptions options;
  options.line = Line::kNone;
  options.fastClock = false;
  DoorProcess door(m.dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.ConsoleSees("lection:"));
  ASSERT_EQ(HelpLineRow(door.ConsoleBytes()), 24);
  for (const auto& [rows, cols, helpRow] : {std::tuple{20, 60, 19}, std::tuple{24, 80, 23}, std::tuple{30, 100, 24}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    const size_t mark = door.ConsoleBytes().size();
    ResizeConsole(door, rows, cols);
    for (int i = 0; i < 100 && HelpLineRow(door.ConsoleBytes().substr(mark)) == 0; ++i) door.ConsoleSees("\x01", 0.02);
    const std::string redraw = door.ConsoleBytes().substr(mark);
    EXPECT_EQ(HelpLineRow(redraw), helpRow);
    for (const auto& [row, col] : Moves(redraw)) {
      EXPECT_LE(row, std::min(rows, 25));
      EXPECT_LE(col, std::min(cols, 80));
    }
  }
  door.SysopTypes("\x1bh");
  EXPECT_EQ(door.Wait(5), 1);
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
// An interactive shell takes the terminal's foreground for its jobs; one
// killed gives it back to nobody, and the door, in the background of its
// own terminal, would never get the sysop's keys again.
TEST(SysopTerminal, KilledShellLeavesTheKeysToTheDoor) {
  Moderated m;
  m.dir.Write("shell", "#!/bin/sh\nexec bash --norc --noprofile -i\n");
  m.dir.MakeExecutable("shell");
  DoorOptions options;
  options.env["COMSPEC"] = m.dir.Path() + "/shell";
  options.env["PS1"] = "SHELL-READY> ";
  DoorProcess door(m.dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  ASSERT_TRUE(door.CallerSees("Your selection: "));
  door.SysopTypes("\x1bj");
  ASSERT_TRUE(door.ConsoleSees("SHELL-READY> ", 10)) << door.ConsoleBytes();
  door.SysopTypes("echo IN-SHELL-$((6*7)); kill -9 $$\r");
  ASSERT_TRUE(door.ConsoleSees("IN-SHELL-42", 10)) << door.ConsoleBytes();
  ASSERT_TRUE(door.CallerSees("Returned from DOS", 10)) << door.CallerBytes();
  door.SysopTypes("\x1bh");
  EXPECT_EQ(door.Wait(10), 1);
  EXPECT_TRUE(door.ConsoleRestored());
}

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
