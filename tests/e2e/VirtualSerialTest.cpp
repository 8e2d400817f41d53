// The UART driver against a real peer: a virtual serial line made by socat
// (a pty pair), the caller a program on the other side. Killing socat drops
// the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/CallFiles.h"
#include "DoorProcess.h"

namespace gw::e2e {
namespace {

using namespace test;

namespace fs = std::filesystem;

class Socat {
 public:
  explicit Socat(const std::string& dir) : door_(dir + "/ttyDoor"), caller_(dir + "/ttyCaller") {
    pid_ = fork();
    if (pid_ == 0) {
      const std::string a = "pty,raw,echo=0,link=" + door_;
      const std::string b = "pty,raw,echo=0,link=" + caller_;
      execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !(fs::exists(door_) && fs::exists(caller_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Socat() { Kill(); }
  bool Ready() const { return fs::exists(door_) && fs::exists(caller_); }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  const std::string& DoorSide() const { return door_; }
  const std::string& CallerSide() const { return caller_; }

 private:
  std::string door_, caller_;
  pid_t pid_ = -1;
};

// Reads from `fd` into `seen` until `text` arrives or `seconds` pass.
bool ReadUntil(int fd, std::string& seen, const std::string& text, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      return false;
    struct pollfd p {fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[1024];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) seen.append(buf, static_cast<size_t>(n));
    }
  }
  return true;
}

TEST(VirtualSerialLine, MenuOverASocatPairThenTheLineDrops) {
  if (system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
  DoorDir dir;
  Socat line(dir.Path());
  ASSERT_TRUE(line.Ready());
  dir.Write("GATEWD1.CFG", Config());
  dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  const int caller = open(line.CallerSide().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(caller, 0);

  DoorOptions options;
  options.line = Line::kNone;
  options.env["GATEWD_COM1"] = line.DoorSide();
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, options);
  std::string seen;
  ASSERT_TRUE(ReadUntil(caller, seen, "Your selection: ", 20)) << seen;
  EXPECT_EQ(write(caller, "v", 1), 1);  // the view of the empty list
  ASSERT_TRUE(ReadUntil(caller, seen, "Press a key to continue", 20)) << seen;

  line.Kill();
  EXPECT_EQ(door.Wait(10), 1);
  EXPECT_TRUE(door.ConsoleRestored());
  close(caller);
}

}  // namespace
}  // namespace gw::e2e
