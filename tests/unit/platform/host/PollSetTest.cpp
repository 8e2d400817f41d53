#include "platform/host/PollSet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace gw {
namespace {

struct Pair {
  Pair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd); }
  ~Pair() {
    for (const int f : fd)
      if (f >= 0) close(f);
  }
  void Send(const char* text) const { ASSERT_GT(write(fd[1], text, std::strlen(text)), 0); }
  void HangUp() {
    close(fd[1]);
    fd[1] = -1;
  }
  int fd[2] = {-1, -1};
};

// What poll(2) itself answers for the same entries, without waiting.
std::vector<pollfd> AsPoll(std::vector<pollfd> fds, int& result) {
  result = poll(fds.data(), fds.size(), 0);
  return fds;
}

void ExpectAsPoll(PollSet& set, std::vector<pollfd> fds, const char* step) {
  SCOPED_TRACE(step);
  int expected = 0;
  const std::vector<pollfd> answer = AsPoll(fds, expected);
  EXPECT_EQ(set.Poll(fds.data(), fds.size(), 0), expected);
  for (size_t i = 0; i < fds.size(); ++i) EXPECT_EQ(fds[i].revents, answer[i].revents) << "entry " << i;
}

// One set through a run of calls whose descriptors and events change as the
// idle wait's do: every answer is poll's own.
TEST(PollSet, AnswersAsPollThroughChangingCalls) {
  PollSet set;
  Pair line, viewer;
  const int devNull = open("/dev/null", O_RDWR);  // a file the kernel keeps no list for
  ASSERT_GE(devNull, 0);
  const int unused = dup(devNull);
  close(unused);  // a number that names nothing

  ExpectAsPoll(set, {{line.fd[0], POLLIN, 0}, {-1, POLLIN, 0}}, "nothing waiting, an entry left empty");
  line.Send("k");
  ExpectAsPoll(set, {{line.fd[0], POLLIN, 0}, {-1, POLLIN, 0}}, "a key waiting");
  ExpectAsPoll(set, {{line.fd[0], POLLIN | POLLOUT, 0}}, "its events widened");
  ExpectAsPoll(set, {{viewer.fd[0], POLLIN, 0}, {viewer.fd[0], POLLOUT, 0}, {line.fd[0], POLLIN, 0}},
               "one descriptor in two entries, each told its own");
  viewer.HangUp();
  ExpectAsPoll(set, {{viewer.fd[0], POLLIN, 0}, {line.fd[0], POLLIN, 0}}, "a peer gone");
  ExpectAsPoll(set, {{devNull, POLLIN, 0}, {line.fd[0], POLLIN, 0}}, "a file without a list among them");
  ExpectAsPoll(set, {{line.fd[0], POLLIN, 0}}, "back to the kept list");
  ExpectAsPoll(set, {{unused, POLLIN, 0}, {line.fd[0], POLLIN, 0}}, "a descriptor not open");
  close(devNull);
}

// A descriptor left out of one call and closed, its number opened again for
// another file, is watched as the new file.
TEST(PollSet, ANumberOpenedAgainIsTheNewFile) {
  PollSet set;
  auto first = std::make_unique<Pair>();
  const int number = first->fd[0];
  pollfd entry{number, POLLIN, 0};
  EXPECT_EQ(set.Poll(&entry, 1, 0), 0);
  EXPECT_EQ(set.Poll(nullptr, 0, 0), 0);  // the source reports none while it is gone
  first.reset();
  Pair second;
  const int reused = second.fd[0] == number ? second.fd[0] : dup2(second.fd[0], number);
  ASSERT_EQ(reused, number);
  second.Send("y");
  entry = {number, POLLIN, 0};
  EXPECT_EQ(set.Poll(&entry, 1, 0), 1);
  EXPECT_EQ(entry.revents, POLLIN);
  if (second.fd[0] != number) close(number);
}

// A wait sleeps until a descriptor is ready or its time is up.
TEST(PollSet, WaitsForWhatComesOrForItsTime) {
  PollSet set;
  Pair line;
  pollfd entry{line.fd[0], POLLIN, 0};
  EXPECT_EQ(set.Poll(&entry, 1, 20), 0);
  EXPECT_EQ(entry.revents, 0);
  std::thread caller([&line] {
    poll(nullptr, 0, 20);
    line.Send("y");
  });
  EXPECT_EQ(set.Poll(&entry, 1, 10000), 1);
  caller.join();
  EXPECT_EQ(entry.revents, POLLIN);
}

}  // namespace
}  // namespace gw
