#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/Dos.h"
#include "platform/host/HostPlatform.h"
#include "platform/host/HostSerial.h"

namespace gw {
namespace {

// Runs `body` in a child process (a new session, without a controlling
// terminal) whose standard descriptors are the ones given (-1: /dev/null),
// and returns the text it reports.
std::string InChild(int in, int out, int err, const std::function<std::string()>& body) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(in >= 0 ? in : null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(err >= 0 ? err : null, 2);
    std::string result;
    try {
      result = body();
    } catch (const ProgramExit& e) {
      result = "exit " + std::to_string(e.code);
    } catch (...) {
      result = "exception";
    }
    (void)!write(report[1], result.data(), result.size());
    _exit(0);
  }
  close(report[1]);
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(report[0]);
  waitpid(pid, nullptr, 0);
  return got;
}

struct Pty {
  int master = -1, slave = -1;
  Pty() { openpty(&master, &slave, nullptr, nullptr, nullptr); }
  ~Pty() {
    close(master);
    close(slave);
  }
};

std::string Describe(const ConsoleChoice& c) {
  const auto fd = [](int v) { return v > 2 ? std::string("tty") : std::to_string(v); };
  return fd(c.inFd) + " " + fd(c.outFd) + (c.inputNotKeyboard ? " no-keys" : "");
}

TEST(HostPlatform, ConsoleIsNeverTheCallersLine) {
  Pty console;
  int sv[2], pp[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ASSERT_EQ(pipe2(pp, O_CLOEXEC), 0);
  const std::string slavePath = ttyname(console.slave);
  const std::string socketCopy = "fd:" + std::to_string(sv[1]);
  const std::string otherLine = "fd:" + std::to_string(sv[0]);
  struct Case {
    const char* name;
    int in, out;
    const char* port;  // GATEWD_COM2, or null
    bool controllingTty;  // the console pty becomes the session's terminal
    const char* expect;
    int (*descriptor)() = nullptr;  // opened in the child and named as fd:N
  } cases[] = {
      {"terminal on stdio", console.slave, console.slave, nullptr, false, "0 1"},
      {"line elsewhere", console.slave, console.slave, otherLine.c_str(), true, "0 1"},
      {"pipe on stdin", pp[0], console.slave, nullptr, false, "-1 1 no-keys"},
      {"socket on stdin", sv[1], sv[1], nullptr, false, "-1 1 no-keys"},
      {"line on stdio, terminal elsewhere", sv[1], sv[1], "stdio", true, "tty tty no-keys"},
      {"line on descriptor 0", sv[1], sv[1], "fd:0", true, "tty tty no-keys"},
      {"line on stdio, no terminal", sv[1], sv[1], "stdio", false, "-1 -1 no-keys"},
      {"line is the terminal itself", console.slave, console.slave, "stdio", true, "-1 -1"},
      // The line named otherwise, but still the one on standard input and output.
      {"line on another copy of stdio's socket", sv[1], sv[1], socketCopy.c_str(), true, "tty tty no-keys"},
      {"line is the terminal's device", console.slave, console.slave, slavePath.c_str(), true, "-1 -1"},
      // The caller's pty is standard input, output and the controlling
      // terminal, and the port names it some other way.
      {"line is /dev/tty", console.slave, console.slave, "/dev/tty", true, "-1 -1"},
      {"line is /proc/self/fd/0", console.slave, console.slave, "/proc/self/fd/0", true, "-1 -1"},
      {"line is /dev/stdout", console.slave, console.slave, "/dev/stdout", true, "-1 -1"},
      {"line on a descriptor opened on /dev/tty", console.slave, console.slave, nullptr, true, "-1 -1",
       [] { return open("/dev/tty", O_RDWR | O_NOCTTY); }},
      {"line on a copy of descriptor 0", console.slave, console.slave, nullptr, true, "-1 -1", [] { return dup(0); }},
      {"line on a descriptor opened on the pty", console.slave, console.slave, nullptr, true, "-1 -1",
       [] { return open(ttyname(0), O_RDWR | O_NOCTTY); }},
  };
  for (const Case& c : cases) {
    const std::string got = InChild(c.in, c.out, -1, [&] {
      if (c.controllingTty) close(open(slavePath.c_str(), O_RDWR));  // acquires it
      if (c.controllingTty && c.in == console.slave) ioctl(0, TIOCSCTTY, 0);
      HostConfig config;
      if (c.port != nullptr) config.ports[2] = c.port;
      if (c.descriptor != nullptr) config.ports[2] = "fd:" + std::to_string(c.descriptor());
      return Describe(ChooseConsole(config));
    });
    EXPECT_EQ(got, c.expect) << c.name;
  }
  close(sv[0]);
  close(sv[1]);
  close(pp[0]);
  close(pp[1]);
}

// A DOOR32.SYS handle is checked before the platform is built: it must be a
// socket (comm type 2) or a terminal (type 1) open now; -1 or 0 of type 2
// is standard input and output. The console then moves off that line.
TEST(HostPlatform, HandedDownLineIsCheckedAndNeverTheConsole) {
  Pty console, caller;
  int sv[2], pp[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ASSERT_EQ(pipe2(pp, O_CLOEXEC), 0);
  const std::string slavePath = ttyname(console.slave);
  const std::string callerTty = std::to_string(caller.slave);
  const std::string copy = std::to_string(sv[1]);
  struct Case {
    const char* name;
    int in, out;
    int commType;
    int handle;
    const char* port;  // GATEWD_COM1 already set by the sysop, or null
    std::string expect;
  } const cases[] = {
      {"-1, the socket on stdio", sv[1], sv[1], 2, -1, nullptr, "tty tty no-keys telnet:stdio"},
      {"0, the socket on stdio", sv[1], sv[1], 2, 0, nullptr, "tty tty no-keys telnet:fd:0"},
      {"0, the caller's pty on stdio", caller.slave, caller.slave, 2, 0, nullptr, "tty tty fd:0"},
      {"-1, the caller's pty on stdio", caller.slave, caller.slave, 2, -1, nullptr, "tty tty stdio"},
      {"-1, a pipe on stdio", pp[0], console.slave, 2, -1, nullptr, "-1 1 no-keys refused: handle -1"},
      {"-1, /dev/null on stdio", -1, console.slave, 2, -1, nullptr, "0 1 refused: handle -1"},
      {"handle of a copy of stdio's socket", sv[1], sv[1], 2, sv[1], nullptr, "tty tty no-keys telnet:fd:" + copy},
      {"socket handle elsewhere", console.slave, console.slave, 2, sv[1], nullptr, "0 1 telnet:fd:" + copy},
      {"serial handle on a tty", console.slave, console.slave, 1, caller.slave, nullptr, "0 1 fd:" + callerTty},
      {"serial handle on a socket", console.slave, console.slave, 1, sv[1], nullptr, "0 1 refused: handle"},
      {"socket handle on a tty", console.slave, console.slave, 2, caller.slave, nullptr, "0 1 refused: handle"},
      {"socket handle on a pipe", console.slave, console.slave, 2, pp[1], nullptr, "0 1 refused: handle"},
      {"handle not open", console.slave, console.slave, 2, 77, nullptr, "0 1 refused: handle 77"},
      {"-1 of serial", console.slave, console.slave, 1, -1, nullptr, "0 1 refused: handle -1"},
      {"the sysop's name wins", console.slave, console.slave, 2, 77, "/dev/null", "0 1 /dev/null"},
  };
  for (const Case& c : cases) {
    const std::string got = InChild(c.in, c.out, -1, [&] {
      close(open(slavePath.c_str(), O_RDWR));  // the console pty is the session's terminal
      if (c.in == console.slave) ioctl(0, TIOCSCTTY, 0);
      HostConfig config;
      if (c.port != nullptr) config.ports[1] = c.port;
      AddHandedLine(config, CheckHandedLine(c.commType, c.handle));
      const std::string line = config.unusable.count(1) != 0 ? "refused: " + config.unusable[1] : config.ports[1];
      return Describe(ChooseConsole(config)) + " " + line;
    });
    EXPECT_EQ(got.substr(0, c.expect.size()), c.expect) << c.name << ": " << got;
  }
  for (const int fd : {sv[0], sv[1], pp[0], pp[1]}) close(fd);
}

// The door script names stdio for port 0 and COM1 whatever the drop file
// says; a DOOR32.SYS that names its own line tells main the port before the
// console is chosen, so COM1 named otherwise no longer counts; port 0's line
// still does while standard input is a terminal: keys typed on the stdio
// that the script names for the BBS's connection are a caller's, even beside
// a handed-down socket.
TEST(HostPlatform, OnlyTheDropFilesPortCountsWhenKnown) {
  Pty console;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  const std::string slavePath = ttyname(console.slave);
  struct Case {
    std::optional<int> known;
    bool portZeroNamed;
    const char* expect;
  } const cases[] = {{std::nullopt, true, "-1 -1 stderr-is-line"},
                     {1, true, "-1 -1 stderr-is-line"},
                     {0, true, "-1 -1 stderr-is-line"},
                     // GateWd run at the sysop's terminal beside a handed-down socket.
                     {1, false, "0 1"}};
  for (const Case& c : cases) {
    const std::string got = InChild(console.slave, console.slave, console.slave, [&] {
      close(open(slavePath.c_str(), O_RDWR));
      ioctl(0, TIOCSCTTY, 0);
      HostConfig config;
      if (c.portZeroNamed) config.ports[0] = "stdio";
      config.ports[1] = "telnet:fd:" + std::to_string(sv[1]);
      config.knownPort = c.known;
      const ConsoleChoice choice = ChooseConsole(config);
      return Describe(choice) + (choice.stderrIsLine ? " stderr-is-line" : "");
    });
    EXPECT_EQ(got, c.expect) << (c.known ? *c.known : -1);
  }
  close(sv[0]);
  close(sv[1]);
}

// A regular file as the handle (the access list, say) is no line.
TEST(HostPlatform, HandleOnARegularFileIsNoLine) {
  char path[] = "/tmp/gatewd-handle-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  for (const int type : {1, 2}) {
    const HandedLine line = CheckHandedLine(type, fd);
    EXPECT_TRUE(line.value.empty()) << type;
    EXPECT_EQ(line.problem.rfind("handle " + std::to_string(fd) + " of the DOOR32.SYS is not a", 0), 0u) << line.problem;
  }
  close(fd);
}

TEST(HostPlatform, SignalEndsALocalSessionAtTheNextIdle) {
  Pty console;
  const std::string got = InChild(console.slave, console.slave, -1, [] {
    HostPlatform platform{HostConfig{}};
    platform.Idle();
    kill(getpid(), SIGTERM);
    platform.Idle();
    return std::string("still running");
  });
  EXPECT_EQ(got, "exit 0");
}

TEST(HostPlatform, IdleWakesForTheCallerAndReportsAHangUpAsLostCarrier) {
  Pty console;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const std::string got = InChild(console.slave, console.slave, -1, [&] {
    HostConfig config;
    config.ports[1] = "fd:" + std::to_string(sv[0]);
    HostPlatform platform(config);
    SerialDriver& serial = platform.Serial();
    serial.Open(1, 2, serial.FossilProbe(1));
    serial.SetCarrierWatch(1);
    (void)!write(sv[1], "k", 1);
    platform.Idle();
    std::string r = serial.CharReady() ? std::string(1, static_cast<char>(serial.ReadChar())) : "-";
    kill(getpid(), SIGHUP);
    platform.Idle();  // no ending here: the door sees the carrier go
    r += serial.CarrierLost() ? " lost" : " up";
    return r;
  });
  EXPECT_EQ(got, "k lost");
  close(sv[0]);
  close(sv[1]);
}

TEST(HostPlatform, IdleSleepsUntilTheTickDueUnlessTheCallerSendsFirst) {
  Pty console;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const std::string got = InChild(console.slave, console.slave, -1, [&] {
    HostConfig config;
    config.ports[1] = "fd:" + std::to_string(sv[0]);
    HostPlatform platform(config);
    SerialDriver& serial = platform.Serial();
    serial.Open(1, 2, serial.FossilProbe(1));
    TickSource& clock = platform.Clock();
    const uint32_t start = clock.Ticks();
    platform.NextDue((start + 3) % kTicksPerDay);
    platform.Idle();
    const uint32_t passed = (clock.Ticks() + kTicksPerDay - start) % kTicksPerDay;
    std::string r = passed >= 3 ? "due" : "passed " + std::to_string(passed);
    (void)!write(sv[1], "k", 1);
    platform.NextDue((clock.Ticks() + 18 * 600) % kTicksPerDay);  // ten minutes on
    platform.Idle();
    r += serial.CharReady() ? " k" : " -";
    return r;
  });
  EXPECT_EQ(got, "due k");
  close(sv[0]);
  close(sv[1]);
}

TEST(HostPlatform, LocalSessionWithoutKeysSaysSoOnce) {
  int sv[2], err[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  InChild(sv[1], -1, err[1], [] {
    HostPlatform platform{HostConfig{}};
    platform.Idle();
    platform.Idle();
    return std::string();
  });
  close(err[1]);
  char buf[512];
  const ssize_t n = read(err[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0),
            "GateWd: standard input is not a terminal: no local keys\n");
  close(err[0]);
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
}  // namespace gw
