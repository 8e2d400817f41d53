// The serial driver on an inherited connection that speaks telnet, and the
// keepalive it sets on a TCP line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ReadFor.h"
#include "platform/host/HostSerial.h"
#include "SerialReads.h"

namespace gw {
namespace {

using namespace telnet;
using test::ReadFor;

constexpr int kPort = 2;

std::string Iac(uint8_t verb, uint8_t option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

void SendAll(int fd, const std::string& bytes) {
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

class TelnetLineTest : public ::testing::Test {
 protected:
  void SetUp() override { alarm(20); }
  void TearDown() override {
    alarm(0);
  }
  void OpenOn(const std::string& value) {
    config.ports[kPort] = value;
    serial.Open(kPort, 2, serial.FossilProbe(kPort));
    serial.SetCarrierWatch(1);
  }
  std::string DoorReads(size_t count) { return test::DoorReads(serial, count); }

  HostSignals signals;
  HostConfig config;
  HostSerial serial{signals, config, 5};
};

TEST_F(TelnetLineTest, NamesAndProbe) {
  using K = PortName::Kind;
  struct Case {
    const char* value;
    K kind;
    int fd;
    bool telnet;
  } cases[] = {
      {"telnet:fd:5", K::kDescriptor, 5, true},
      {"telnet:stdio", K::kStdio, -1, true},
      {"telnet:fd:x", K::kDescriptor, -1, true},
      {"telnet:", K::kDescriptor, -1, true},
      {"telnet:/dev/ttyS0", K::kDescriptor, -1, true},
      {"fd:5", K::kDescriptor, 5, false},
      {"stdio", K::kStdio, -1, false},
  };
  for (const Case& c : cases) {
    const PortName n = NamePort(kPort, c.value);
    EXPECT_EQ(n.kind, c.kind) << c.value;
    EXPECT_EQ(n.fd, c.fd) << c.value;
    EXPECT_EQ(n.telnet, c.telnet) << c.value;
    EXPECT_TRUE(n.path.empty()) << c.value;
    config.ports[kPort] = c.value;
    EXPECT_TRUE(serial.FossilProbe(kPort)) << c.value;
  }
}

TEST_F(TelnetLineTest, OffersThenDataBothWaysWithoutTheProtocol) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  const int caller = sv[0];
  OpenOn("telnet:fd:" + std::to_string(sv[1]));
  EXPECT_EQ(ReadFor(caller, 15), Iac(kWill, kBinary) + Iac(kWill, kEcho) + Iac(kWill, kSuppressGoAhead) +
                                     Iac(kDo, kBinary) + Iac(kDo, kSuppressGoAhead));

  // The client's answers to the offers, a refused request, and data.
  SendAll(caller, Iac(kDo, kBinary) + Iac(kDo, kEcho) + "a" + Iac(kDo, 24) + std::string("b\r\0\r\n\xff\xff", 7));
  EXPECT_EQ(DoorReads(5), "ab\r\r\xff");
  EXPECT_EQ(ReadFor(caller, 3), Iac(kWont, 24));

  serial.Send("x\xffy");
  EXPECT_EQ(ReadFor(caller, 4), "x\xff\xffy");
  serial.Close();
  close(caller);
  close(sv[1]);
}

// A connected TCP pair on the loopback: the door's end and the caller's.
struct TcpPair {
  int door = -1;
  int caller = -1;
  TcpPair() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
  }
  ~TcpPair() {
    close(door);
    close(caller);
  }
};

struct KeepAlive {
  int on, idle, interval, count;
  bool operator==(const KeepAlive&) const = default;
};

KeepAlive Get(int fd) {
  auto get = [fd](int level, int name) {
    int v = -1;
    socklen_t size = sizeof v;
    getsockopt(fd, level, name, &v, &size);
    return v;
  };
  return {get(SOL_SOCKET, SO_KEEPALIVE), get(IPPROTO_TCP, TCP_KEEPIDLE), get(IPPROTO_TCP, TCP_KEEPINTVL),
          get(IPPROTO_TCP, TCP_KEEPCNT)};
}

void Set(int fd, const KeepAlive& k) {
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &k.on, sizeof k.on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &k.idle, sizeof k.idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &k.interval, sizeof k.interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &k.count, sizeof k.count);
}

std::ostream& operator<<(std::ostream& os, const KeepAlive& k) {
  return os << k.on << "/" << k.idle << "/" << k.interval << "/" << k.count;
}

TEST_F(TelnetLineTest, TcpLineGetsKeepaliveAndItsOwnBackOnClose) {
  const KeepAlive ours{1, 30, 10, 3};
  for (const char* prefix : {"fd:", "telnet:fd:"}) {
    for (const KeepAlive found : {KeepAlive{0, 7200, 75, 9}, KeepAlive{1, 600, 60, 5}}) {
      TcpPair tcp;
      Set(tcp.door, found);
      ASSERT_EQ(Get(tcp.door), found);
      const int flags = fcntl(tcp.door, F_GETFL);
      OpenOn(prefix + std::to_string(tcp.door));
      EXPECT_EQ(Get(tcp.door), ours) << prefix;
      EXPECT_EQ(fcntl(tcp.door, F_GETFL), flags) << prefix;
      // Around the replacement of the program: as found, then ours again.
      serial.HandBack();
      EXPECT_EQ(Get(tcp.door), found) << prefix;
      serial.TakeBack();
      EXPECT_EQ(Get(tcp.door), ours) << prefix;
      serial.Close();
      EXPECT_EQ(Get(tcp.door), found) << prefix;
      EXPECT_EQ(fcntl(tcp.door, F_GETFL), flags) << prefix;
    }
  }
}

}  // namespace
}  // namespace gw
