#include "platform/console/HostConsole.h"
#include "platform/console/KeyDecoder.h"
#include "platform/host/HostSignals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace gw {
namespace {

// The console on a real pseudo-terminal: the test holds the other end.
class HostConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }

  // What the console has written so far: waits for the first bytes when
  // some are expected, and only a moment when none are.
  std::string Drawn(bool expected = true) {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, out.empty() && expected ? 1000 : 5) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  // Type on the terminal's keyboard, and wait until the bytes reach the door's side.
  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
  }

  termios Mode() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  int master_ = -1;
  int slave_ = -1;
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN];
}

TEST_F(HostConsoleTest, RawModeFromConstructionToDestruction) {
  const termios before = Mode();
  {
    HostConsole console(slave_, slave_);
    const termios raw = Mode();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_NE(raw.c_oflag & OPOST, 0u) << "a stray line feed still starts a line";
  }
  EXPECT_TRUE(SameMode(Mode(), before));
}

TEST_F(HostConsoleTest, DrawsOnlyFromTheFirstRefreshAndThenOnlyChanges) {
  HostConsole console(slave_, slave_);
  console.Screen().At(1, 1) = Cell{'G', 0x1E};
  EXPECT_EQ(Drawn(false), "");
  console.Refresh();
  const std::string first = Drawn();
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << "the first draw clears the terminal";
  EXPECT_NE(first.find('G'), std::string::npos);
  console.Refresh();
  EXPECT_EQ(Drawn(false), "");
  console.Screen().At(12, 40) = Cell{'w', 0x07};
  console.Refresh();
  const std::string change = Drawn();
  EXPECT_EQ(change.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(change.find("\x1b[12;40H"), std::string::npos);
  EXPECT_LT(change.size(), 60u);
}

TEST_F(HostConsoleTest, KeysWithTheAltState) {
  HostConsole console(slave_, slave_);
  EXPECT_FALSE(console.KeyAvailable());
  Type("a\x1bh\x1b[A");
  console.Pump();  // the door's idle wait reads the terminal
  ASSERT_TRUE(console.KeyAvailable());
  EXPECT_FALSE(console.AltHeld());
  EXPECT_EQ(console.TakeKey(), (BiosKey{'a', 0x1E, false}));
  EXPECT_TRUE(console.AltHeld());
  EXPECT_EQ(console.TakeKey(), (BiosKey{0, 0x23, true}));
  EXPECT_FALSE(console.AltHeld());
  EXPECT_EQ(console.TakeKey(), (BiosKey{0, 0x48, false}));
  EXPECT_FALSE(console.KeyAvailable());
}

// A key check never reads the terminal: an ALT key that comes while the door
// polls is first seen by its hot-key check (AltHeld), never taken as a
// plain key by the prompt that asked for one.
TEST_F(HostConsoleTest, OnlyTheHotKeyCheckAndTheIdleWaitReadTheTerminal) {
  HostConsole console(slave_, slave_);
  Type("\x1bj");
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_TRUE(console.AltHeld());
  EXPECT_EQ(console.TakeKey(), (BiosKey{0, 0x24, true}));
}

// ALT keys typed quickly arrive in one read: each meets the door's hot-key
// check (AltHeld, then the key) in turn, and the prompt that looks for a key
// between two checks never gets one of them.
TEST_F(HostConsoleTest, EveryAltKeyOfOneReadMeetsTheHotKeyCheck) {
  HostConsole console(slave_, slave_);
  Type("\x1b=\x1b=\x1b=\x1b=\x1b=\x1bh");
  std::vector<BiosKey> hotKeys;
  for (int poll = 0; poll < 10; ++poll) {
    if (console.AltHeld() && console.KeyAvailable()) hotKeys.push_back(console.TakeKey());
    EXPECT_FALSE(console.KeyAvailable()) << "a prompt would take an ALT key";
    EXPECT_EQ(console.TakeKey(), BiosKey{});
  }
  const BiosKey plus{0, 0x83, true};
  EXPECT_EQ(hotKeys, (std::vector<BiosKey>{plus, plus, plus, plus, plus, {0, 0x23, true}}));
}

// A paste without end fills the keyboard buffer as on a PC, and no more.
TEST_F(HostConsoleTest, KeyBufferHoldsFifteenKeys) {
  HostConsole console(slave_, slave_);
  Type(std::string(2000, 'k'));
  for (int i = 0; i < 5; ++i) console.Pump();
  int keys = 0;
  while (console.KeyAvailable()) keys += console.TakeKey().ch == 'k';
  EXPECT_EQ(keys, 15);
}

// The keys the door gets when it takes them as fast as the idle wait reads
// them: each pass polls the terminal (and the viewer) as the wait does, reads
// what is ready, and empties the buffer. `pasted` bounds the passes.
std::vector<BiosKey> TakeAll(HostConsole& console, size_t pasted) {
  std::vector<BiosKey> keys;
  for (size_t pass = 0; pass < pasted + 10; ++pass) {
    pollfd p[2] = {{console.InputFd(), POLLIN, 0}, {console.ViewerFd(), POLLIN, 0}};
    if (poll(p, 2, 100) <= 0) break;
    console.PumpReady(p[0].revents != 0, p[1].revents != 0);
    for (console.AltHeld(); console.KeyAvailable(); console.AltHeld()) keys.push_back(console.TakeKey());
  }
  return keys;
}

std::vector<BiosKey> Letters(std::string_view text) {
  std::vector<BiosKey> keys;
  KeyDecoder decoder;
  for (const BiosKey& k : decoder.Feed(text, 0)) keys.push_back(k);
  return keys;
}

// A paste longer than the key buffer, at the terminal or on the console
// socket: the buffer never holds more than a PC's, the rest waits in the
// kernel, and every key comes in order, the Enter at the end and an ALT key
// that falls on the buffer's edge included.
TEST_F(HostConsoleTest, PasteLongerThanTheBufferComesWhole) {
  const std::string paste = "abcdefghijklmn\x1bhopqrstuvwxyz0123456789ABCDEFGHIJ\r";
  std::vector<BiosKey> expected = Letters(paste.substr(0, 14));
  expected.push_back(BiosKey{0, 0x23, true});
  for (const BiosKey& k : Letters(paste.substr(16))) expected.push_back(k);
  for (const bool viaSocket : {false, true}) {
    SCOPED_TRACE(viaSocket ? "console socket" : "terminal");
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv), 0);
    HostConsole console(slave_, slave_);
    if (viaSocket) console.AttachViewer(sv[0]);
    const int typist = viaSocket ? sv[1] : master_;
    ASSERT_EQ(write(typist, paste.data(), paste.size()), static_cast<ssize_t>(paste.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 5; ++i) console.Pump();
    std::vector<BiosKey> first;  // up to the ALT key, which waits for the hot-key check
    while (console.KeyAvailable()) first.push_back(console.TakeKey());
    EXPECT_EQ(first, std::vector<BiosKey>(expected.begin(), expected.begin() + 14));
    EXPECT_EQ(TakeAll(console, paste.size()), std::vector<BiosKey>(expected.begin() + 14, expected.end()));
    console.AttachViewer(-1);
    close(sv[0]);
    close(sv[1]);
  }
}

// A full buffer is not polled, so that a door not taking keys (a pause)
// does not wake for them; it is again once a key is taken.
TEST_F(HostConsoleTest, FullKeyBufferIsNotPolled) {
  HostConsole console(slave_, slave_);
  Type(std::string(40, 'k'));
  EXPECT_EQ(console.InputFd(), slave_);
  for (int i = 0; i < 3; ++i) console.Pump();
  EXPECT_EQ(console.InputFd(), -1);
  console.TakeKey();
  EXPECT_EQ(console.InputFd(), slave_);
}

// ESC read alone, the rest of ALT-H a moment later, and the door slow to
// look again (a loaded machine): still ALT-H, not ESC and "h".
TEST_F(HostConsoleTest, AltKeySplitAcrossReadsStaysOneKey) {
  HostConsole console(slave_, slave_);
  Type("\x1b");
  std::thread rest([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(write(master_, "h", 1), 1);
  });
  console.Pump();  // the door looks: only the ESC is there yet
  rest.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(KeyDecoder::kEscWaitMs + 10));
  std::vector<BiosKey> keys;
  for (console.AltHeld(); console.KeyAvailable(); console.AltHeld()) keys.push_back(console.TakeKey());
  EXPECT_EQ(keys, (std::vector<BiosKey>{{0, 0x23, true}}));
}

TEST_F(HostConsoleTest, SuspendHandsTheTerminalBackAndResumeRedrawsInFull) {
  const termios before = Mode();
  HostConsole console(slave_, slave_);
  console.Screen().At(2, 1) = Cell{'x', 0x07};
  console.Screen().SetCursor(5, 1);
  console.Refresh();
  Drawn();
  console.Suspend();
  EXPECT_TRUE(SameMode(Mode(), before));
  EXPECT_EQ(Drawn(), "\x1b[0m\x1b[5;1H\x1b[?25h");
  EXPECT_EQ(console.InputFd(), -1);
  Type("k\n");  // a line for the shell, echoed by the terminal, not keys for the door
  console.Pump();
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_EQ(Drawn(), "k\r\n");
  console.Refresh();
  EXPECT_EQ(Drawn(false), "") << "nothing is drawn over the shell";

  char buf[8];
  ASSERT_EQ(read(slave_, buf, sizeof buf), 2);  // the shell takes its line
  console.Resume();
  EXPECT_EQ(Mode().c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(console.InputFd(), slave_);
  console.Refresh();
  EXPECT_NE(Drawn().find("\x1b[2J"), std::string::npos);
}

struct Farewell {
  const char* name;
  int lastRow;    // last row with something on it, 0 for none
  int cursorRow;
  const char* expected;
};

class HostConsoleFarewell : public HostConsoleTest, public ::testing::WithParamInterface<Farewell> {};

TEST_P(HostConsoleFarewell, LeavesTheCursorBelowThePictureWithColoursReset) {
  const Farewell& f = GetParam();
  {
    HostConsole console(slave_, slave_);
    if (f.lastRow > 0) console.Screen().At(f.lastRow, 80) = Cell{' ', 0x1B};
    console.Screen().SetCursor(f.cursorRow, 7);
    console.Refresh();
    Drawn();
  }
  EXPECT_EQ(Drawn(), f.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HostConsoleFarewell,
    ::testing::Values(Farewell{"UnderTheText", 3, 2, "\x1b[0m\x1b[4;1H\x1b[?25h"},
                      Farewell{"AtTheCursorBelowTheText", 3, 9, "\x1b[0m\x1b[9;1H\x1b[?25h"},
                      Farewell{"BlankScreen", 0, 1, "\x1b[0m\x1b[1;1H\x1b[?25h"},
                      // the status rows: one more line at the foot of the screen (LF as CR LF)
                      Farewell{"UnderTheStatusArea", 25, 1, "\x1b[0m\x1b[25;1H\r\r\n\x1b[?25h"}),
    [](const auto& info) { return std::string(info.param.name); });

// Key checks may put a frame off while output races ahead; it is never
// lost: the idle wait learns how long it may wait, and the end draws it.
TEST_F(HostConsoleTest, AFramePutOffIsDrawnLaterNeverLost) {
  {
    HostConsole console(slave_, slave_);
    console.Screen().WriteDirect(1, 1, "A", 7);
    console.RefreshSoon();  // the first frame: at once
    EXPECT_NE(Drawn().find('A'), std::string::npos);
    EXPECT_EQ(console.MillisToFrame(), 0);

    console.Screen().WriteDirect(1, 2, "B", 7);
    console.RefreshSoon();  // a frame after it: put off
    EXPECT_EQ(Drawn(false), "");
    const int wait = console.MillisToFrame();
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, static_cast<int>(HostConsole::kFrameMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    EXPECT_EQ(console.MillisToFrame(), 0);  // the idle wait draws it now
    console.Refresh();
    EXPECT_NE(Drawn().find('B'), std::string::npos);

    console.Screen().WriteDirect(1, 3, "C", 7);
    console.RefreshSoon();  // put off, and then the program ends
  }
  EXPECT_NE(Drawn().find('C'), std::string::npos);
}

// A key check that finds nothing changed since the last frame owes none,
// so a waiting door has no empty redraw to wake for.
TEST_F(HostConsoleTest, NoFrameIsPutOffWhenNothingChanged) {
  HostConsole console(slave_, slave_);
  console.Screen().WriteDirect(1, 1, "A", 7);
  console.Refresh();
  EXPECT_NE(Drawn().find('A'), std::string::npos);
  console.RefreshSoon();
  EXPECT_EQ(console.MillisToFrame(), 0);
  console.Screen().SetCursor(2, 1);
  console.RefreshSoon();  // a moved cursor is a change
  EXPECT_GT(console.MillisToFrame(), 0);
}

TEST_F(HostConsoleTest, NothingWrittenWhenNothingWasDrawn) {
  { HostConsole console(slave_, slave_); }
  EXPECT_EQ(Drawn(false), "");
}

TEST_F(HostConsoleTest, PlainTextKeepsItsLinesAndTheNextDrawIsFull) {
  HostConsole console(slave_, slave_);
  console.Refresh();
  Drawn();
  console.WritePlain("\x1b[2J\x1b[HDrop file\r\nnot found.\r\n");
  // (the pty's output processing puts a CR before each LF)
  EXPECT_EQ(Drawn(), "\x1b[2J\x1b[HDrop file\r\r\nnot found.\r\r\n");
  console.Refresh();
  EXPECT_NE(Drawn().find("\x1b[2J"), std::string::npos);
}

// Outside text inside plain text (a drop file's path) shows as code page
// 437 glyphs: no title, clipboard or other sequence reaches the terminal.
TEST_F(HostConsoleTest, PlainTextPassesNoOutsideControls) {
  HostConsole console(slave_, slave_);
  console.WritePlain("\x1b[2JERROR: /x\x1b]0;owned\x07\x1b]52;c;ZWNobw==\x07\x9b" "2J\x1b[2J.DEF\r\n");
  EXPECT_EQ(Drawn(), "\x1b[2JERROR: /x\u2190]0;owned\u2022\u2190]52;c;ZWNobw==\u2022\u00a22J\u2190[2J.DEF\r\r\n");
}

// A terminal that stops reading (a stalled ssh session): drawing goes on
// without waiting, the shell's descriptor keeps its flags, and once the
// terminal drains the next refresh draws the screen as it stands in full.
TEST_F(HostConsoleTest, StalledTerminalNeverHoldsTheDoorAndIsRedrawnInFull) {
  const int flags = fcntl(slave_, F_GETFL);
  HostConsole console(slave_, slave_);
  for (int round = 0; round < 400; ++round) {
    for (int r = 1; r <= VideoSurface::kRows; ++r)
      for (int c = 1; c <= VideoSurface::kCols; ++c)
        console.Screen().At(r, c) = Cell{static_cast<uint8_t>('A' + (round + c) % 26), static_cast<uint8_t>(1 + round % 15)};
    console.Refresh();
    console.WritePlain("plain\r\n");
  }
  EXPECT_EQ(fcntl(slave_, F_GETFL), flags) << "the shell's file status flags changed";
  console.Screen().At(25, 1) = Cell{'Z', 0x4F};
  console.Screen().At(25, 2) = Cell{'!', 0x4F};
  console.Refresh();
  std::string drained;
  for (std::string got; !(got = Drawn(false)).empty();) drained += got;
  ASSERT_EQ(drained.find("Z!"), std::string::npos) << "the terminal never stalled";
  console.Refresh();
  const std::string redraw = Drawn();
  EXPECT_EQ(redraw.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u) << "not a full redraw";
  EXPECT_NE(redraw.find("Z!"), std::string::npos);
  EXPECT_EQ(fcntl(slave_, F_GETFL), flags);
}

// The door ends while the terminal is stalled in the middle of a frame:
// once it drains, the cursor is shown and the colours are off again, as the
// sysop's shell expects.
TEST_F(HostConsoleTest, TerminalStalledAtTheEndIsLeftAsFound) {
  {
    HostConsole console(slave_, slave_);
    for (int round = 0; round < 2000 && console.OwedFd() < 0; ++round) {
      for (int r = 1; r <= VideoSurface::kRows; ++r)
        for (int c = 1; c <= VideoSurface::kCols; ++c)
          console.Screen().At(r, c) = Cell{static_cast<uint8_t>('A' + (round + c) % 26), static_cast<uint8_t>(1 + round % 15)};
      console.Refresh();
    }
    ASSERT_GE(console.OwedFd(), 0) << "the terminal never stalled";
  }
  std::string drained;
  for (std::string got; !(got = Drawn(false)).empty();) drained += got;
  // The leave sequence last: colours off, a move, the cursor shown.
  const size_t leave = drained.rfind("\x1b[0m\x1b[");
  ASSERT_NE(leave, std::string::npos) << "no leave sequence";
  EXPECT_TRUE(drained.ends_with("\x1b[?25h")) << "cursor left hidden";
  EXPECT_EQ(drained.find('m', leave + 4), std::string::npos) << "colours set after the leave sequence";
}

// A terminal that stalled in the middle of a frame owes the screen: the
// idle wait watches it for room, and as soon as it drains it gets the
// screen as it stands, with no other reason to draw.
TEST_F(HostConsoleTest, StalledTerminalOwesAFrameUntilItDrains) {
  HostConsole console(slave_, slave_);
  console.Refresh();
  Drawn();
  EXPECT_EQ(console.OwedFd(), -1);
  tcflow(slave_, TCOOFF);
  for (int round = 0; round < 100 && console.OwedFd() < 0; ++round) {
    for (int r = 1; r <= VideoSurface::kRows; ++r)
      for (int c = 1; c <= VideoSurface::kCols; ++c)
        console.Screen().At(r, c) = Cell{static_cast<uint8_t>('A' + (round + c) % 26), static_cast<uint8_t>(1 + round % 15)};
    console.Refresh();
  }
  const int owed = console.OwedFd();
  ASSERT_GE(owed, 0) << "the terminal never stalled";
  console.Screen().WriteDirect(25, 1, "Z!", 0x4F);
  console.Refresh();
  pollfd p{owed, POLLOUT, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "a stopped terminal polls writable";
  tcflow(slave_, TCOON);
  std::string drained;
  for (int i = 0; i < 100 && console.OwedFd() >= 0; ++i) {
    drained += Drawn(false);
    p = pollfd{console.OwedFd(), POLLOUT, 0};
    if (poll(&p, 1, 100) == 1) console.Drained(p.revents);
  }
  drained += Drawn(false);
  EXPECT_EQ(console.OwedFd(), -1);
  EXPECT_NE(drained.find("Z!"), std::string::npos) << "the screen as it stands is not drawn";
}

// The terminal's size is asked when it is taken and after a resize: a
// smaller one gets the screen's last rows, and a new size a full redraw.
TEST_F(HostConsoleTest, DrawsForTheTerminalsSizeAndRedrawsWhenItChanges) {
  const auto resize = [this](int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  };
  resize(24, 80);
  HostConsole console(slave_, slave_);
  console.Screen().WriteDirect(25, 1, "status", 0x1F);
  console.Refresh();
  const std::string small = Drawn();
  EXPECT_NE(small.find("\x1b[24;1H\x1b[0;97;44mstatus"), std::string::npos) << "row 25 not on the last row";
  EXPECT_EQ(small.find("\x1b[25;"), std::string::npos);
  console.Resized();
  EXPECT_EQ(Drawn(false), "") << "redrawn with no change of size";
  resize(25, 80);
  console.Resized();
  const std::string full = Drawn();
  EXPECT_EQ(full.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u) << "not a full redraw";
  EXPECT_NE(full.find("\x1b[25;1H\x1b[0;97;44mstatus"), std::string::npos);
}

TEST_F(HostConsoleTest, WithoutDescriptorsTheScreenLivesInMemory) {
  HostConsole console(-1, -1);
  console.Screen().At(1, 1) = Cell{'m', 7};
  console.Refresh();
  console.WritePlain("nowhere");
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_EQ(console.InputFd(), -1);
  EXPECT_EQ(console.Screen().At(1, 1).ch, 'm');
}

TEST_F(HostConsoleTest, TerminalThatHangsUpGivesNoMoreKeys) {
  HostConsole console(slave_, -1);
  Type("q");
  console.Pump();
  EXPECT_TRUE(console.KeyAvailable());
  close(master_);
  master_ = -1;
  EXPECT_EQ(console.TakeKey().ch, 'q');
  console.Pump();
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_EQ(console.InputFd(), -1) << "a hung-up terminal is not polled again";
}

struct Ending {
  const char* name;
  int sig;
  bool ignored;  // the sysop's setup ignores it (nohup)
};

class HostConsoleSignal : public HostConsoleTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(HostConsoleSignal, EndingSignalRestoresTheTerminalAndIgnoredOnesStayIgnored) {
  const Ending& e = GetParam();
  const termios before = Mode();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(e.sig, e.ignored ? SIG_IGN : SIG_DFL);  // no test framework handler in between
    new HostConsole(slave_, slave_, &FatalSignalRestore());
    raise(e.sig);
    _exit(0);  // still running: the terminal stays the console's
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (e.ignored) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } else {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), e.sig);
    EXPECT_TRUE(SameMode(Mode(), before));
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, HostConsoleSignal,
                         ::testing::Values(Ending{"Abort", SIGABRT, false}, Ending{"Segfault", SIGSEGV, false},
                                           Ending{"Terminate", SIGTERM, false},
                                           Ending{"IgnoredHangUp", SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw
