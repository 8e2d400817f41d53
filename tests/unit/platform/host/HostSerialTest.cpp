#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "SerialReads.h"
#include "TestLine.h"
#include "support/Loopback.h"
#include "platform/Dos.h"
#include "platform/host/HostSerial.h"

namespace gw {
namespace {

using test::LineKind;
using test::TestLine;

constexpr int kPort = 3;
constexpr LineKind kAllKinds[] = {LineKind::kSocket, LineKind::kPipes, LineKind::kPty};

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

class HostSerialTest : public ::testing::Test {
 protected:
  // A hung send kills the test instead of stalling the run.
  void SetUp() override { alarm(20); }
  void TearDown() override {
    alarm(0);
  }

  void SetPort(const std::string& value) { config.ports[kPort] = value; }
  void OpenOn(const TestLine& line, int flowCode = 2) {
    SetPort(line.PortValue());
    serial.Open(kPort, flowCode, serial.FossilProbe(kPort));
    serial.SetCarrierWatch(1);
  }
  std::string DoorReads(size_t count) { return test::DoorReads(serial, count); }
  bool LostWithin() {
    for (int i = 0; i < 100; ++i) {
      if (serial.CarrierLost()) return true;
      poll(nullptr, 0, 2);
    }
    return false;
  }

  HostSignals signals;
  HostConfig config;
  HostSerial serial{signals, config, 5};
};

TEST(NamePort, EnvironmentValueChoosesTheDriver) {
  using K = PortName::Kind;
  struct Case {
    int port;
    const char* value;
    K kind;
    const char* path;
    int fd;
  } cases[] = {
      {1, nullptr, K::kDevice, "/dev/ttyS0", -1},
      {4, "", K::kDevice, "/dev/ttyS3", -1},
      {2, "/dev/ttyUSB0", K::kDevice, "/dev/ttyUSB0", -1},
      {0, nullptr, K::kDevice, "", -1},
      {1, "fd:7", K::kDescriptor, "", 7},
      {1, "fd:0", K::kDescriptor, "", 0},
      {1, "fd:", K::kDescriptor, "", -1},
      {1, "fd:x3", K::kDescriptor, "", -1},
      {1, "fd:-3", K::kDescriptor, "", -1},
      {1, "fd:99999999999", K::kDescriptor, "", -1},
      {1, "stdio", K::kStdio, "", -1},
      {0, "stdio", K::kStdio, "", -1},
      {9, nullptr, K::kDevice, "/dev/ttyS8", -1},
      {1, "tcp:127.0.0.1:2323", K::kTcp, "", -1},
  };
  for (const Case& c : cases) {
    const PortName n = NamePort(c.port, c.value);
    const std::string label = c.value != nullptr ? c.value : "(unset)";
    EXPECT_EQ(n.kind, c.kind) << label;
    EXPECT_EQ(n.path, c.path) << label;
    EXPECT_EQ(n.fd, c.fd) << label;
  }
}

TEST(NamePort, TcpNamesHostAndPort) {
  struct Case {
    const char* value;
    const char* host;
    const char* service;
    bool telnet;
  } const cases[] = {
      {"tcp:127.0.0.1:2323", "127.0.0.1", "2323", false},
      {"telnet:tcp:bbs.example:23", "bbs.example", "23", true},
      {"tcp:[::1]:2323", "::1", "2323", false},
      {"tcp:localhost", "", "", false},
      {"tcp::23", "", "", false},
      {"tcp:host:", "", "", false},
  };
  for (const Case& c : cases) {
    const PortName n = NamePort(1, c.value);
    EXPECT_EQ(n.kind, PortName::Kind::kTcp) << c.value;
    EXPECT_EQ(n.host, c.host) << c.value;
    EXPECT_EQ(n.service, c.service) << c.value;
    EXPECT_EQ(n.telnet, c.telnet) << c.value;
  }
}

TEST_F(HostSerialTest, FossilAnswersExactlyForAnInheritedConnection) {
  EXPECT_FALSE(serial.FossilProbe(kPort));
  for (const char* v : {"/dev/ttyS2", "fd:4", "stdio", "fd:bad", "tcp:h:1"}) {
    SetPort(v);
    EXPECT_EQ(serial.FossilProbe(kPort), v[0] != '/') << v;
  }
}

TEST_F(HostSerialTest, EveryByteValueCrossesBothWays) {
  const std::string bytes = AllBytes();
  for (LineKind kind : kAllKinds) {
    TestLine line(kind);
    OpenOn(line);
    serial.Send(bytes);
    const std::string atCaller = line.CallerReads(bytes.size());
    line.CallerSends(bytes);
    const std::string atDoor = DoorReads(bytes.size());
    serial.Close();
    EXPECT_EQ(atCaller, bytes) << test::Name(kind);
    EXPECT_EQ(atDoor, bytes) << test::Name(kind);
  }
}

// A caller who sends far more than the receive buffer holds: the line is
// read only while the buffer has room (the rest waits in the kernel), and
// every byte comes through in order.
TEST_F(HostSerialTest, FloodWaitsInTheKernelAndNothingIsDropped) {
  std::string flood(256 * 1024, ' ');
  for (size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>('a' + i % 26);
  for (LineKind kind : kAllKinds) {
    TestLine line(kind);
    OpenOn(line);
    std::thread caller([&line, &flood] { line.CallerSends(flood); });
    bool full = false;
    for (int i = 0; i < 2000 && !full; ++i) {
      serial.Pump();
      full = serial.InputFd() < 0;
      if (!full) poll(nullptr, 0, 1);
    }
    EXPECT_TRUE(full) << test::Name(kind) << ": the buffer stops taking at its cap";
    const std::string got = DoorReads(flood.size());
    caller.join();
    serial.Close();
    EXPECT_TRUE(got == flood) << test::Name(kind) << ": " << got.size() << " of " << flood.size() << " bytes";
  }
}

TEST_F(HostSerialTest, InheritedConnectionIsHandedBackAsFound) {
  for (LineKind kind : {LineKind::kSocket, LineKind::kPipes}) {
    for (bool nonBlocking : {false, true}) {
      TestLine line(kind);
      const int in = kind == LineKind::kSocket ? line.DoorFd() : 0;
      const int out = kind == LineKind::kSocket ? line.DoorFd() : 1;
      if (nonBlocking) fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
      const int flags[] = {fcntl(in, F_GETFL), fcntl(out, F_GETFL), fcntl(in, F_GETFD)};

      OpenOn(line);
      line.CallerSends("hi");
      const std::string got = DoorReads(2);
      serial.Send("there");
      serial.FlushInput();
      serial.FlushOutput();
      const bool lost = serial.CarrierLost();
      serial.Close();
      const int after[] = {fcntl(in, F_GETFL), fcntl(out, F_GETFL), fcntl(in, F_GETFD)};
      // Still the caller's line: the BBS carries on with it.
      const std::string label = std::string(test::Name(kind)) + (nonBlocking ? " non-blocking" : "");
      const bool written = write(out, "!", 1) == 1;
      EXPECT_EQ(got, "hi") << label;
      EXPECT_FALSE(lost) << label;
      EXPECT_EQ(line.CallerReads(6), "there!") << label;
      EXPECT_TRUE(written) << label;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(after[i], flags[i]) << label << " " << i;
    }
  }
}

TEST_F(HostSerialTest, TtyIsRawWhileOpenAndRestoredOnClose) {
  TestLine line(LineKind::kPty);
  // How a BBS might leave the device: cooked, hanging up on close.
  const int probe = open(line.PortValue().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  struct termios found {};
  tcgetattr(probe, &found);
  found.c_cflag |= HUPCL;
  found.c_lflag |= ICANON | ECHO | ISIG;
  found.c_oflag |= OPOST;
  tcsetattr(probe, TCSANOW, &found);
  tcgetattr(probe, &found);
  const speed_t speed = cfgetospeed(&found);

  OpenOn(line, 2);
  struct termios during {};
  tcgetattr(probe, &during);
  serial.Close();
  struct termios after {};
  tcgetattr(probe, &after);
  close(probe);

  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(during.c_cflag & HUPCL, 0u);
  EXPECT_NE(during.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(during.c_cflag & CSIZE, found.c_cflag & CSIZE);
  EXPECT_EQ(cfgetospeed(&during), speed);
  // Everything as found, except that closing must never hang the caller up.
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_cflag, found.c_cflag & ~HUPCL);
}

// A tty the BBS hands down (fd:N, or stdio) is the caller's terminal, as
// the BBS left it: cooked. Raw for the call, and exactly as found after it,
// around a replacement and after a fault.
TEST_F(HostSerialTest, HandedDownTtyIsRawForTheCallAndGivenBackExactly) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios found {};
  tcgetattr(slave, &found);
  ASSERT_NE(found.c_lflag & (ICANON | ECHO), 0u);  // a fresh pty is cooked
  const auto now = [&] {
    struct termios t {};
    tcgetattr(slave, &t);
    return t;
  };
  const auto same = [](const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
  };
  SetPort("fd:" + std::to_string(slave));
  serial.Open(kPort, 2, true);
  const termios during = now();
  // CR as typed, no echo, keys at once.
  (void)!write(master, "ab\r", 3);
  const std::string got = DoorReads(3);
  serial.HandBack();
  const bool backForExec = same(now(), found);
  serial.TakeBack();
  const bool rawAgain = same(now(), during);
  serial.Close();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(during.c_cflag, found.c_cflag);
  EXPECT_EQ(got, "ab\r");
  EXPECT_TRUE(backForExec);
  EXPECT_TRUE(rawAgain);
  EXPECT_TRUE(same(now(), found));
  struct pollfd p {master, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);  // nothing echoed

  const pid_t pid = fork();
  if (pid == 0) {
    HostSignals own;
    HostSerial faulting{own, config, 5};
    faulting.Open(kPort, 2, true);
    abort();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  EXPECT_TRUE(same(now(), found));
  close(master);
  close(slave);
}

// The caller's tty on standard input with the output going elsewhere (a
// sysop's pipe through a log or a converter): the keys are raw all the
// same, not echoed, edited or turned into signals, and the output goes where
// standard output leads.
TEST_F(HostSerialTest, TtyOnStandardInputIsRawWhateverTakesTheOutput) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios found {};
  tcgetattr(slave, &found);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const int saved0 = dup(0), saved1 = dup(1);
  dup2(slave, 0);
  dup2(out[1], 1);
  std::string got, sent, echoed;
  bool lost = true;
  {
    HostSignals own;
    HostSerial s{own, config, 5};
    SetPort("stdio");
    s.Open(kPort, 2, true);
    s.SetCarrierWatch(1);
    (void)!write(master, "ab\r\x03", 4);
    got = test::DoorReads(s, 4);
    s.Send("seen");
    char buf[16];
    const ssize_t n = read(out[0], buf, sizeof buf);
    sent.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) echoed = std::string(buf, static_cast<size_t>(std::max<ssize_t>(read(master, buf, sizeof buf), 0)));
    lost = s.CarrierLost();
    s.Close();
  }
  struct termios after {};
  tcgetattr(slave, &after);
  dup2(saved0, 0);
  dup2(saved1, 1);
  for (const int fd : {saved0, saved1, master, slave, out[0], out[1]}) close(fd);
  EXPECT_EQ(got, "ab\r\x03");
  EXPECT_EQ(sent, "seen");
  EXPECT_EQ(echoed, "");
  EXPECT_FALSE(lost) << "Ctrl-C ended the call";
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
}

// The door connects to a host waiting for it; a host that is not there
// is a port that cannot be opened.
TEST_F(HostSerialTest, TcpLineConnectsToTheWaitingHost) {
  int port = 0;
  const int listener = test::LoopbackListener(port);
  ASSERT_GE(listener, 0);
  const std::string value = "tcp:127.0.0.1:" + std::to_string(port);
  SetPort(value);
  serial.Open(kPort, 2, serial.FossilProbe(kPort));
  const int host = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(host, 0);
  serial.Send("door");
  char buf[8] = {};
  EXPECT_EQ(read(host, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "door");
  (void)!write(host, "key", 3);
  EXPECT_EQ(DoorReads(3), "key");
  serial.Close();
  EXPECT_EQ(read(host, buf, 1), 0);  // the door's own connection goes with it
  close(host);
  close(listener);  // nobody waits there any more
  for (const std::string& gone : {value, std::string("tcp:nohost")}) {
    SetPort(gone);
    EXPECT_THROW(serial.Open(kPort, 2, true), DosError) << gone;
  }
}

// A line the platform refuses when it opens (it is the local console) is
// let go of before a byte is sent.
TEST(HostSerialRefusal, RefusedLineSeesNothing) {
  TestLine line(LineKind::kSocket);
  HostSignals signals;
  HostConfig config;
  config.ports[1] = "telnet:" + line.PortValue();
  int asked = 0;
  HostSerial serial(signals, config, 5, 5, [&](int in, int out) {
    asked = in == line.DoorFd() && out == line.DoorFd() ? 1 : -1;
    return false;
  });
  EXPECT_THROW(serial.Open(1, 2, true), DosError);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(line.CallerReads(1, 50), "");  // not even the telnet offers
}

TEST_F(HostSerialTest, LinkEndingsAreALostCarrier) {
  struct Case {
    const char* name;
    LineKind kind;
    std::function<void(TestLine&, HostSerial&)> end;
  } cases[] = {
      {"caller closes the socket", LineKind::kSocket, [](TestLine& l, HostSerial&) { l.CallerHangsUp(); }},
      {"connection reset", LineKind::kSocket,
       [](TestLine& l, HostSerial& s) {
         s.Send("unread");  // closing with unread bytes resets the connection
         l.CallerReads(0);
         l.CallerHangsUp();
       }},
      {"caller stops reading for good", LineKind::kSocket,
       [](TestLine& l, HostSerial& s) {
         shutdown(l.CallerReadFd(), SHUT_RD);
         s.Send("x");  // EPIPE
       }},
      {"caller closes the pipes", LineKind::kPipes, [](TestLine& l, HostSerial&) { l.CallerHangsUp(); }},
      {"pty hung up", LineKind::kPty, [](TestLine& l, HostSerial&) { l.CallerHangsUp(); }},
      {"SIGHUP", LineKind::kSocket, [](TestLine&, HostSerial&) { kill(getpid(), SIGHUP); }},
      {"SIGTERM", LineKind::kPty, [](TestLine&, HostSerial&) { kill(getpid(), SIGTERM); }},
      {"door drops DTR on a socket", LineKind::kSocket, [](TestLine&, HostSerial& s) { s.SetDtr(false); }},
      {"door drops DTR on pipes", LineKind::kPipes, [](TestLine&, HostSerial& s) { s.SetDtr(false); }},
      {"door drops DTR on a pty", LineKind::kPty, [](TestLine&, HostSerial& s) { s.SetDtr(false); }},
  };
  for (const Case& c : cases) {
    HostSignals ownSignals;
    HostSerial s{ownSignals, config, 5};
    TestLine line(c.kind);
    SetPort(line.PortValue());
    s.Open(kPort, 2, s.FossilProbe(kPort));
    s.SetCarrierWatch(1);
    EXPECT_FALSE(s.CarrierLost()) << c.name;
    c.end(line, s);
    bool lost = false;
    for (int i = 0; i < 100 && !lost; ++i) {
      lost = s.CarrierLost();
      if (!lost) poll(nullptr, 0, 2);
    }
    // Neither sending nor dropping DTR again may block or kill the door.
    s.Send(std::string(100000, 'x'));
    s.SetCarrierWatch(0);
    s.Send("after");
    s.SetDtr(true);
    s.Close();
    EXPECT_TRUE(lost) << c.name;
  }
}

TEST_F(HostSerialTest, DroppingDtrEndsTheCallForTheCaller) {
  for (LineKind kind : kAllKinds) {
    TestLine line(kind);
    OpenOn(line);
    serial.SetDtr(false);
    serial.SetDtr(true);
    const bool ended = line.CallerSeesEnd();
    serial.Close();
    EXPECT_TRUE(ended) << test::Name(kind);
  }
}

TEST_F(HostSerialTest, SendToACallerWhoStopsReadingReturns) {
  for (LineKind kind : kAllKinds) {
    TestLine line(kind);
    OpenOn(line);
    serial.Send(std::string(1 << 20, 'a'));  // far more than any buffer
    serial.Send("dropped while full");
    // Once the caller reads again, the line carries new text.
    std::string seen;
    for (int i = 0; i < 100 && seen.find('a') == std::string::npos; ++i)
      seen += line.CallerReads(1 << 20, 5);
    while (!line.CallerReads(1 << 20, 20).empty()) {
    }
    serial.Send("tail");
    const std::string tail = line.CallerReads(4);
    const bool lost = serial.CarrierLost();
    serial.Close();
    EXPECT_EQ(tail, "tail") << test::Name(kind);
    EXPECT_FALSE(lost) << test::Name(kind);
  }
}

// A caller who reads slowly holds a send for the stall window, and each
// byte taken gives it the whole window again: an ending signal must end the
// send at once instead.
TEST_F(HostSerialTest, EndingSignalEndsASendToACallerWhoReadsSlowly) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    HostSignals ownSignals;
    HostSerial s{ownSignals, config, 60000};
    TestLine line(LineKind::kSocket);
    SetPort(line.PortValue());
    s.Open(kPort, 2, s.FossilProbe(kPort));
    s.SetCarrierWatch(1);
    std::atomic<bool> sendReturned{false}, draining{false};
    std::thread caller([&] {
      const auto slowly = [&] {
        line.CallerReads(1, 0);
        poll(nullptr, 0, 5);
      };
      for (int i = 0; i < 20; ++i) slowly();
      kill(getpid(), signal);
      // Two more seconds of a byte at a time, then everything at once.
      for (int i = 0; i < 400 && !sendReturned; ++i) slowly();
      draining = true;
      while (!sendReturned) line.CallerReads(1 << 20, 5);
    });
    s.Send(std::string(4 << 20, 'a'));  // far more than any buffer
    const bool beforeDrain = !draining;
    sendReturned = true;
    caller.join();
    const bool lost = s.CarrierLost();
    s.Close();
    EXPECT_TRUE(beforeDrain) << strsignal(signal);
    EXPECT_TRUE(lost) << strsignal(signal);
  }
}

TEST_F(HostSerialTest, FlushInputDropsWhatTheCallerTypedBefore) {
  TestLine line(LineKind::kSocket);
  OpenOn(line);
  line.CallerSends("typed ahead");
  EXPECT_EQ(DoorReads(1), "t");
  serial.FlushInput();
  EXPECT_FALSE(serial.CharReady());
  line.CallerSends("y");
  EXPECT_EQ(DoorReads(1), "y");
}

TEST_F(HostSerialTest, PortThatCannotBeOpenedRaisesDosError) {
  char file[] = "/tmp/gatewd-serial-XXXXXX";
  const int plain = mkstemp(file);
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  struct Case {
    std::string value;
    int number;
  } cases[] = {
      {"/dev/gatewd-no-such-tty", 53},
      {file, 57},  // not a tty
      {"fd:999", 52},
      {"fd:x", 52},
      {"fd:" + std::to_string(pipeFds[1]), 52},  // cannot be read from
  };
  for (const Case& c : cases) {
    SetPort(c.value);
    try {
      serial.Open(kPort, 2, serial.FossilProbe(kPort));
      ADD_FAILURE() << c.value << " opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, c.number) << c.value;
    }
    EXPECT_FALSE(serial.IsOpen()) << c.value;
  }
  close(plain);
  unlink(file);
  close(pipeFds[0]);
  close(pipeFds[1]);
}


// A UTF-8 caller on every kind of line: the door's code page 437 goes out
// as UTF-8, and what the caller types in UTF-8 arrives as code page 437.
TEST_F(HostSerialTest, Utf8CallerOnEveryLine) {
  config.charset = "utf8";
  for (const LineKind kind : kAllKinds) {
    TestLine line(kind);
    OpenOn(line);
    serial.Send("\xC9\xCD\xBB Jos\x82\x16\x01\x8F");
    const std::string wire = "╔═╗ José\x16\x01\x8F";
    EXPECT_EQ(line.CallerReads(wire.size()), wire) << Name(kind);
    line.CallerSends("Garc\xC3");
    line.CallerSends("\xAD" "a\x7f");
    EXPECT_EQ(DoorReads(7), "Garc\xA1" "a\x7f") << Name(kind);
    serial.Close();
  }
}

TEST_F(HostSerialTest, DefaultBytesAreTheDoorsOwn) {
  TestLine line(LineKind::kSocket);
  OpenOn(line);
  serial.Send("\xC9\x82");
  EXPECT_EQ(line.CallerReads(2), "\xC9\x82");
  line.CallerSends("\xC3\xA9");
  EXPECT_EQ(DoorReads(2), "\xC3\xA9");
}

// `auto`: a terminal that answers the probe with the columns a UTF-8 or a
// code page 437 terminal moves, and one that does not answer at all.
TEST_F(HostSerialTest, AutoAsksTheTerminalOnce) {
  config.charset = "auto";
  struct {
    const char* name;
    std::string answer;  // empty: no answer
    std::string eAcute;  // what byte 82h becomes on the line
  } const cases[] = {
      {"Utf8Terminal", "\x1b[4;1R\x1b[4;2R", "é"},
      {"Cp437Terminal", "\x1b[4;1R\x1b[4;3R", "\x82"},
      {"Silent", "", "\x82"},
  };
  for (const auto& c : cases) {
    // Time enough for a loaded machine to answer; a short wait for silence.
    HostSerial probing(signals, config, 5, c.answer.empty() ? 200 : 5000);
    TestLine line(LineKind::kSocket);
    SetPort(line.PortValue());
    std::thread terminal([&] {
      EXPECT_EQ(line.CallerReads(kProbe.size()), kProbe) << c.name;
      if (!c.answer.empty()) line.CallerSends("k" + c.answer);  // a key typed meanwhile
    });
    probing.Open(kPort, 2, true);
    terminal.join();
    const std::string erase = c.answer.empty() ? "" : std::string(kProbeErase);
    probing.Send("\x82");
    EXPECT_EQ(line.CallerReads(erase.size() + c.eAcute.size()), erase + c.eAcute) << c.name;
    if (!c.answer.empty()) {
      EXPECT_EQ(test::DoorReads(probing, 1), "k") << c.name;
    }
    EXPECT_FALSE(probing.CharReady()) << c.name;
  }
}

}  // namespace
}  // namespace gw
