#include "platform/WriteAll.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace gw {
namespace {

// A write call that answers from a script: how much it takes each time
// (-errno for a failure), and what reached it.
struct ScriptedWrite {
  std::vector<int> answers;
  std::string got;
  size_t calls = 0;
  ssize_t operator()(const char* data, size_t size, size_t done) {
    EXPECT_EQ(done, got.size()) << "the rest starts where the last write ended";
    const int a = calls < answers.size() ? answers[calls] : static_cast<int>(size);
    ++calls;
    if (a < 0) {
      errno = -a;
      return -1;
    }
    const size_t n = std::min(size, static_cast<size_t>(a));
    got.append(data, n);
    return static_cast<ssize_t>(n);
  }
};

// Short and interrupted writes go on; a full descriptor stops or waits as
// the caller says; a failure stops with its errno, and a write that takes
// nothing counts as one.
TEST(WriteLoop, ShortInterruptedFullAndFailedWrites) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    int waits;  // how many times a full descriptor is waited for
    size_t done;
    Written::End end;
    int error;
  };
  const Case cases[] = {
      {"all at once", {}, 0, 10, Written::End::kAll, 0},
      {"short writes", {3, 1, 4}, 0, 10, Written::End::kAll, 0},
      {"interrupted", {-EINTR, 4, -EINTR}, 0, 10, Written::End::kAll, 0},
      {"full, not waited for", {4, -EAGAIN}, 0, 4, Written::End::kWouldBlock, 0},
      {"full, waited for", {4, -EAGAIN, -EWOULDBLOCK}, 2, 10, Written::End::kAll, 0},
      {"gone", {2, -EPIPE}, 0, 2, Written::End::kFailed, EPIPE},
      {"takes nothing", {5, 0}, 0, 5, Written::End::kFailed, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWrite write;
    write.answers = c.answers;
    int waits = 0;
    const Written w = WriteLoop(std::string_view("0123456789"), write, [&](size_t) { return waits++ < c.waits; });
    EXPECT_EQ(w.done, c.done);
    EXPECT_EQ(w.end, c.end);
    EXPECT_EQ(w.error, c.error);
    EXPECT_EQ(write.got, std::string("0123456789").substr(0, c.done));
  }
}

// On a real descriptor: a socket that fills takes what it can now, and
// says so, without a SIGPIPE once the other end is gone.
TEST(WriteLoop, SocketTakesWhatItCanNow) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv), 0);
  const std::string lots(4 << 20, 'x');
  const Written full = WriteFd(sv[0], lots, true);
  EXPECT_EQ(full.end, Written::End::kWouldBlock);
  EXPECT_GT(full.done, 0u);
  EXPECT_LT(full.done, lots.size());
  close(sv[1]);
  const Written gone = WriteFd(sv[0], "more", true);
  EXPECT_EQ(gone.end, Written::End::kFailed);
  EXPECT_EQ(gone.error, EPIPE);
  close(sv[0]);
}

}  // namespace
}  // namespace gw
