// Calls over a stock telnet client, with the sysop attaching to the call
// through the console socket from another "terminal".
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/CallFiles.h"
#include "DoorProcess.h"

namespace gw::e2e {
namespace {

using namespace test;

constexpr char kSocketName[] = "console.sock";

sockaddr_un UnixAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// The sysop's side of the console socket, as `socat -,raw,echo=0
// UNIX-CONNECT:<path>` would be.
class Sysop {
 public:
  explicit Sysop(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = UnixAddress(path);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Sysop() { Leave(); }
  Sysop(const Sysop&) = delete;
  Sysop& operator=(const Sysop&) = delete;

  bool Connected() const { return connected_; }
  void Types(const std::string& bytes) { (void)!send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Leave() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Waits until the screen bytes hold `text`; false on timeout.
  bool Sees(const std::string& text, double seconds = 20) {
    return WaitFor([&] { return seen_.find(text) != std::string::npos; }, seconds);
  }
  // Waits until the door has closed its end.
  bool Ended(double seconds = 10) {
    return WaitFor([&] { return ended_; }, seconds);
  }
  const std::string& Bytes() const { return seen_; }

 private:
  template <typename Done>
  bool WaitFor(Done done, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) return false;
      if (ended_ || fd_ < 0) return done();
      struct pollfd p {fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0)
        seen_.append(buf, static_cast<size_t>(n));
      else
        ended_ = true;
    }
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
  std::string seen_;
};

// The socket file's type and permission bits, 0 when it is missing.
unsigned SocketMode(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return 0;
  return S_ISSOCK(st.st_mode) ? (st.st_mode & 07777) : 01000000;
}

bool SocketAppears(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (SocketMode(path) != 0) return true;
    usleep(10000);
  }
  return false;
}

DoorOptions TelnetWithConsole(const DoorDir& dir) {
  DoorOptions o;
  o.line = Line::kTelnet;
  o.env["GATEWD_CONSOLE"] = "unix:" + dir.Path() + "/" + kSocketName;
  return o;
}

// Byte 255 in the caller's name: telnet's IAC, which only arrives when the
// door doubles it.
struct VerdictCase {
  const char* name;
  const char* listed;
  const char* expect;
  int code;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class TelnetVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(TelnetVerdict, EveryByteRightAndTheSocketFileGone) {
  const VerdictCase& c = GetParam();
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("GATEWD.LST", Record(c.listed));
  dir.Write("DORINFO1.DEF", Dorinfo("J\xff" "N", "DOE"));
  dir.AddGateExit();
  const std::string path = dir.Path() + "/" + kSocketName;
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, TelnetWithConsole(dir));
  ASSERT_TRUE(door.CallerSees(c.expect)) << door.CallerBytes();
  EXPECT_EQ(SocketMode(path), 0600u);
  if (c.code == 1) {
    ASSERT_TRUE(door.CallerSees("Press a key to continue"));
    door.CallerSends("x");
  }
  EXPECT_EQ(door.Wait(), c.code);
  EXPECT_EQ(SocketMode(path), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TelnetVerdict,
    ::testing::Values(VerdictCase{"LetIn", "Someone Else", "You weren't on the list J\xffn, enjoy the game.", 0},
                      VerdictCase{"Refused", "J\xffn Doe", "Sorry J\xffn, you may NOT access this door. ", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetConsole, SysopAttachesWatchesLeavesAndHangsUpLater) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  dir.AddGateExit();
  const std::string path = dir.Path() + "/" + kSocketName;
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, TelnetWithConsole(dir));
  ASSERT_TRUE(door.CallerSees("Your selection: ")) << door.CallerBytes();
  ASSERT_TRUE(SocketAppears(path));
  EXPECT_EQ(SocketMode(path), 0600u);

  // The screen as it stands, status line included.
  Sysop first(path);
  ASSERT_TRUE(first.Connected());
  EXPECT_TRUE(first.Sees("\x1b[2J"));
  EXPECT_TRUE(first.Sees("Your selection:"));
  EXPECT_TRUE(first.Sees("2400 BAUD,N,8,1 (Fossil)")) << first.Bytes();
  {
    Sysop second(path);
    EXPECT_TRUE(second.Sees("another sysop console is attached"));
    EXPECT_TRUE(second.Ended());
  }

  door.CallerSends("1");
  ASSERT_TRUE(door.CallerSees("Name to add: "));
  EXPECT_TRUE(first.Sees("Name to add:"));
  first.Leave();

  // The call goes on without a console; the name crosses telnet intact.
  door.CallerSends("bad caller\r");
  ASSERT_TRUE(door.CallerSees("Bad Caller has been added to the list."));
  EXPECT_EQ(dir.Read("GATEWD.LST"), Record("Bad Caller"));
  ASSERT_TRUE(door.CallerSees("Your selection: "));

  Sysop again(path);
  ASSERT_TRUE(again.Connected());
  EXPECT_TRUE(again.Sees("Bad Caller has been added to the list."));
  again.Types("\x1bh");
  EXPECT_EQ(door.Wait(), 1);  // hung up: never on to the protected door
  EXPECT_TRUE(door.CallerSees("Connection closed by foreign host."));
  EXPECT_TRUE(again.Ended());
  EXPECT_EQ(SocketMode(path), 0u);
}

// A name the sysop pastes through the console socket, longer than the key
// buffer and with the Enter at its end, is stored whole.
TEST(TelnetConsole, NamePastedThroughTheSocketIsStoredWhole) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  const std::string path = dir.Path() + "/" + kSocketName;
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, TelnetWithConsole(dir));
  ASSERT_TRUE(door.CallerSees("Your selection: ")) << door.CallerBytes();
  ASSERT_TRUE(SocketAppears(path));
  Sysop sysop(path);
  ASSERT_TRUE(sysop.Sees("Your selection:"));
  door.CallerSends("1");
  ASSERT_TRUE(door.CallerSees("Name to add: "));
  sysop.Types("abcdefghij klmnopqrst uvwxyzab\r");
  EXPECT_TRUE(door.CallerSees("Abcdefghij Klmnopqrst Uvwxyzab has been added to the list.", 10));
  EXPECT_EQ(dir.Read("GATEWD.LST"), Record("Abcdefghij Klmnopqrst Uvwxyzab"));
  sysop.Types("\x1bh");
  EXPECT_EQ(door.Wait(), 1);
}

// The sysop's end of a console socket for gatewd-console: listening at
// `path`, taking one connection.
class ConsoleSocket {
 public:
  explicit ConsoleSocket(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = UnixAddress(path);
    listening_ = bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 1) == 0;
  }
  ~ConsoleSocket() { close(fd_); }
  ConsoleSocket(const ConsoleSocket&) = delete;
  ConsoleSocket& operator=(const ConsoleSocket&) = delete;
  bool Listening() const { return listening_; }
  // A connection within `ms`, shown `screen` and closed; false when none came.
  bool Serves(const std::string& screen, int ms = 10000) {
    struct pollfd p {fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    const int sysop = accept(fd_, nullptr, nullptr);
    (void)!write(sysop, screen.data(), screen.size());
    close(sysop);
    return true;
  }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

const std::string kConsoleScript =
    (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "scripts/gatewd-console").string();

DoorOptions ConsoleScript() {
  DoorOptions o;
  o.line = Line::kNone;
  o.program = "/bin/sh";
  return o;
}

// gatewd-console reaches a door's socket whatever its path holds: socat
// reads quotes, commas, colons, backslashes and "!!" in an address as its
// own syntax. A terminal smaller than the door's screen is told so.
TEST(GatewdConsole, AttachesWhateverThePathHolds) {
  if (system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
  for (const char* name : {"it's", "a\"b", "c,d", "e:f", "g\\h", "x!!y", "my door [x]*", "(y){z}"}) {
    SCOPED_TRACE(name);
    DoorDir dir;
    std::filesystem::create_directory(dir.Path() + "/" + name);
    const std::string path = dir.Path() + "/" + name + "/node1.console";
    ConsoleSocket door(path);
    ASSERT_TRUE(door.Listening());
    const bool small = std::string(name) == "it's";
    DoorProcess console(dir, {"-c", std::string(small ? "stty rows 24 cols 80; " : "") + "exec \"$0\" \"$1\"",
                              kConsoleScript, path},
                        ConsoleScript());
    EXPECT_TRUE(door.Serves("THE SCREEN")) << console.ConsoleBytes();
    EXPECT_TRUE(console.ConsoleSees("THE SCREEN")) << console.ConsoleBytes();
    EXPECT_EQ(console.Wait(), 0);
    EXPECT_EQ(console.ConsoleBytes().find("this terminal is 80 x 24") != std::string::npos, small)
        << console.ConsoleBytes();
  }
}

// A socket another account put at the path is not connected to: it could
// show a screen of its own and take the sysop's keys.
TEST(GatewdConsole, RefusesASocketOfAnotherAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a socket of another account";
  DoorDir dir;
  const std::string path = dir.Path() + "/node1.console";
  ConsoleSocket planted(path);
  ASSERT_TRUE(planted.Listening());
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  DoorProcess console(dir, {"-c", "exec \"$0\" \"$1\"", kConsoleScript, path}, ConsoleScript());
  EXPECT_EQ(console.Wait(), 1);
  EXPECT_TRUE(console.ConsoleSees("belongs to another account (uid 65534)")) << console.ConsoleBytes();
  EXPECT_FALSE(planted.Serves("FAKE", 100));
}

}  // namespace
}  // namespace gw::e2e
