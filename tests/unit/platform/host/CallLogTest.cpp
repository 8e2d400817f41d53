// The call log: whole lines from many nodes at once, and never a write
// through a link or into something that is not a plain file.
#include "platform/host/CallLog.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace gw {
namespace {

class CallLogTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  const test::TempDir dir_{test::TempDir::Enter::kNo};
};

TEST_F(CallLogTest, ManyNodesAtOnceGiveWholeLines) {
  constexpr int kNodes = 8;
  constexpr int kCalls = 200;
  const std::string log = Path("calls.log");
  for (int node = 0; node < kNodes; ++node) {
    if (fork() == 0) {
      // A long line, so that a torn write would show.
      const std::string text = "node " + std::to_string(node) + " " + std::string(300, static_cast<char>('a' + node));
      for (int i = 0; i < kCalls; ++i)
        if (!AppendCallLog(log, text).empty()) _exit(1);
      _exit(0);
    }
  }
  for (int node = 0; node < kNodes; ++node) {
    int status = 0;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream in(Read("calls.log"));
  std::map<int, int> lines;
  std::string line;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.size(), 20u + 7 + 300) << line.substr(0, 40);
    const int node = line[25] - '0';
    ASSERT_EQ(line.substr(20), "node " + std::to_string(node) + " " + std::string(300, static_cast<char>('a' + node)));
    ++lines[node];
  }
  for (int node = 0; node < kNodes; ++node) EXPECT_EQ(lines[node], kCalls) << node;
}

TEST_F(CallLogTest, AppendsWithTheDateAndTime) {
  EXPECT_EQ(AppendCallLog(Path("calls.log"), "first"), "");
  EXPECT_EQ(AppendCallLog(Path("calls.log"), "second"), "");
  const std::string text = Read("calls.log");
  ASSERT_EQ(text.size(), 2 * 20 + 13u);
  EXPECT_EQ(text.substr(4, 1) + text.substr(7, 1) + text.substr(10, 1) + text.substr(13, 1) + text.substr(16, 1),
            "-- ::");
  EXPECT_EQ(text.substr(19, 7), " first\n");
  EXPECT_EQ(text.substr(45), " second\n");
}

TEST_F(CallLogTest, NeverThroughALinkNorIntoAnythingButAFile) {
  std::ofstream(Path("victim"), std::ios::binary) << "kept\n";
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("link.log").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("fifo.log").c_str(), 0600), 0);
  EXPECT_NE(AppendCallLog(Path("link.log"), "planted"), "");
  EXPECT_EQ(Read("victim"), "kept\n");
  EXPECT_NE(AppendCallLog(Path("fifo.log"), "held"), "");  // returns at once, nobody reading
  EXPECT_NE(AppendCallLog(Path("no/such/dir.log"), "x"), "");
}

// syslog(3) sends into the void when no logger listens: that is found out
// and given as the reason, and a listening logger is taken.
TEST_F(CallLogTest, SyslogThatNoOneAnswers) {
  const std::string socketPath = Path("log");
  EXPECT_EQ(AppendCallLog("syslog", "a call", socketPath),
            "call log syslog: no logger answers at " + socketPath + ": No such file or directory");
  std::ofstream(Path("plain")) << "not a socket";
  EXPECT_EQ(AppendCallLog("syslog", "a call", Path("plain")),
            "call log syslog: no logger answers at " + Path("plain") + ": Connection refused");
  const int logger = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(logger, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(AppendCallLog("syslog", "a call", socketPath), "");
  close(logger);
}

}  // namespace
}  // namespace gw
