#include "platform/host/SysopSocket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ReadFor.h"
#include "support/TempDir.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un addr = AddressOf(path);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A socket bound at `path` by someone else; listening or not.
int BindAt(const std::string& path, bool listening) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un addr = AddressOf(path);
  bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (listening) listen(fd, 1);
  return fd;
}

// The accepting side waits in poll, as the idle wait does.
int AcceptWhenReady(SysopSocket& s) {
  struct pollfd p {s.ListenFd(), POLLIN, 0};
  poll(&p, 1, 1000);
  return s.Accept();
}

class SysopSocketTest : public ::testing::Test {
 protected:
  const test::TempDir scratch{test::TempDir::Enter::kNo};
  const std::string dir = scratch.Path(), path = dir + "/console.sock", value = "unix:" + path;
};

TEST_F(SysopSocketTest, ListensOnlyWhenAskedProperly) {
  struct Case {
    const char* label;
    std::string value;
    bool problem;
  } cases[] = {
      {"unset", "", false},
      {"another scheme", "tcp:127.0.0.1:23", true},
      {"no path", "unix:", true},
      {"path too long", "unix:/tmp/" + std::string(200, 'x'), true},
      {"no such directory", "unix:/nonexistent-gatewd/console.sock", true},
  };
  for (const Case& c : cases) {
    SysopSocket s(c.value.c_str());
    EXPECT_EQ(s.ListenFd(), -1) << c.label;
    EXPECT_EQ(!s.Problem().empty(), c.problem) << c.label;
  }
  SysopSocket none(nullptr);
  EXPECT_EQ(none.ListenFd(), -1);
}

TEST_F(SysopSocketTest, SocketFileIsPrivateWhateverTheUmask) {
  const mode_t before = umask(0);
  {
    SysopSocket s(value.c_str());
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(umask(0), 0u);  // put back as found
  }
  umask(before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

TEST_F(SysopSocketTest, WhatIsAlreadyAtThePath) {
  struct Case {
    const char* label;
    std::function<int(const std::string&)> prepare;  // returns a descriptor to close, or -1
    bool listens;
  } cases[] = {
      {"stale socket of a killed run", [](const std::string& p) { close(BindAt(p, false)); return -1; }, true},
      {"a live listener", [](const std::string& p) { return BindAt(p, true); }, false},
      {"a plain file", [](const std::string& p) { std::ofstream(p) << "keep"; return -1; }, false},
      {"a symbolic link", [this](const std::string& p) { fs::create_symlink(dir + "/elsewhere", p); return -1; },
       false},
  };
  for (const Case& c : cases) {
    const int held = c.prepare(path);
    {
      SysopSocket s(value.c_str());
      EXPECT_EQ(s.ListenFd() >= 0, c.listens) << c.label << ": " << s.Problem();
      if (!c.listens) {
        // Left alone: still there, and no door's to remove.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << c.label;
      } else {
        const int client = Connect(path);
        EXPECT_GE(client, 0) << c.label;
        close(client);
      }
    }
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), !c.listens) << c.label;
    if (held >= 0) close(held);
    fs::remove(path);
  }
}

TEST_F(SysopSocketTest, OneClientAtATime) {
  SysopSocket s(value.c_str());
  const int first = Connect(path);
  const int attached = AcceptWhenReady(s);
  EXPECT_GE(attached, 0);
  EXPECT_EQ(s.ClientFd(), attached);

  const int second = Connect(path);
  EXPECT_EQ(AcceptWhenReady(s), -1);
  EXPECT_EQ(test::ReadFor(second), "GateWd: another sysop console is attached.\r\n");
  EXPECT_EQ(s.ClientFd(), attached);

  s.Detach();
  EXPECT_EQ(test::ReadFor(first), "");  // ended
  const int third = Connect(path);
  EXPECT_GE(AcceptWhenReady(s), 0);
  for (const int fd : {first, second, third}) close(fd);
}

// Even with the socket file opened to everyone by mistake, another account
// is not let in. Needs root, to connect as someone else.
TEST_F(SysopSocketTest, AnotherAccountIsRefusedWhateverTheFileMode) {
  if (geteuid() != 0) GTEST_SKIP() << "connecting as another account needs root";
  SysopSocket s(value.c_str());
  fs::permissions(dir, fs::perms::all);
  fs::permissions(path, fs::perms::all);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = Connect(path);
    if (fd < 0) _exit(3);
    _exit(test::ReadFor(fd).empty() ? 0 : 4);  // closed at once, nothing said
  }
  const int accepted = AcceptWhenReady(s);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "no other account to be here";
  EXPECT_EQ(accepted, -1);
  EXPECT_EQ(s.ClientFd(), -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SysopSocketTest, RemovesOnlyItsOwnFileAndListensAgainAfterStop) {
  {
    SysopSocket s(value.c_str());
    s.Stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(Connect(path), -1);
    s.Restart();
    ASSERT_GE(s.ListenFd(), 0);
    const int client = Connect(path);
    EXPECT_GE(client, 0);
    close(client);
    // Someone else's socket takes the name meanwhile.
    fs::remove(path);
    close(BindAt(path, false));
  }
  EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
}

}  // namespace
}  // namespace gw
