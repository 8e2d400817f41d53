#include "platform/console/TerminalWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace gw {
namespace {

// A pipe and a socket nobody reads: the writer gives up at once with kPart,
// and the descriptor it was given keeps its blocking mode.
TEST(TerminalWriter, NeverWaitsForAReaderAndLeavesTheFlagsAlone) {
  int pp[2], sv[2];
  ASSERT_EQ(pipe2(pp, O_CLOEXEC), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  for (const int fd : {pp[1], sv[0]}) {
    const int flags = fcntl(fd, F_GETFL);
    TerminalWriter writer(fd);
    const std::string block(65536, 'x');
    TerminalWriter::Sent sent = TerminalWriter::Sent::kAll;
    for (int i = 0; i < 64 && sent == TerminalWriter::Sent::kAll; ++i) sent = writer.Write(block);
    EXPECT_EQ(sent, TerminalWriter::Sent::kPart) << fd;
    EXPECT_FALSE(writer.Ready());
    EXPECT_EQ(fcntl(fd, F_GETFL), flags) << fd;
  }
  for (const int fd : {pp[0], pp[1], sv[0], sv[1]}) close(fd);
}

// Standard output sent to a log file: written where the file stands, never
// from its start through a descriptor of our own.
TEST(TerminalWriter, FileIsWrittenWhereItStands) {
  char path[] = "/tmp/gw-writer-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "log line\n", 9), 9);
  {
    TerminalWriter writer(fd);
    EXPECT_EQ(writer.Write("door\n"), TerminalWriter::Sent::kAll);
  }
  char buf[64] = {};
  EXPECT_EQ(pread(fd, buf, sizeof buf, 0), 14);
  EXPECT_STREQ(buf, "log line\ndoor\n");
  close(fd);
  unlink(path);
}

TEST(TerminalWriter, NoDescriptorWritesNowhere) {
  TerminalWriter writer(-1);
  EXPECT_EQ(writer.Fd(), -1);
  EXPECT_EQ(writer.Write("x"), TerminalWriter::Sent::kFailed);
  EXPECT_FALSE(writer.Ready());
}

}  // namespace
}  // namespace gw
