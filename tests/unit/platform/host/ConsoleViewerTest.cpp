// The local console's second terminal, the viewer the console socket
// attaches: a headless console, the viewer on a socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ReadFor.h"
#include "platform/console/HostConsole.h"
#include "platform/console/ScreenRenderer.h"

namespace gw {
namespace {

// What has arrived; a socket pair delivers at once.
std::string ReadReady(int fd) { return test::ReadFor(fd, std::string::npos, 0); }

class ConsoleViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(20);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sv), 0);
    sysop = sv[0];
    console.AttachViewer(sv[1]);
  }
  void TearDown() override {
    alarm(0);
    console.AttachViewer(-1);
    close(sv[0]);
    close(sv[1]);
  }

  HostConsole console{-1, -1};
  int sv[2] = {-1, -1};
  int sysop = -1;
};

TEST_F(ConsoleViewerTest, DrawnInFullThenByChanges) {
  console.Screen().WriteDirect(25, 2, "Sam Sysop", 0x1B);
  console.Refresh();
  EXPECT_EQ(ReadReady(sysop), RenderFull(console.Screen()));

  const VideoSurface before = console.Screen();
  console.Screen().WriteDirect(1, 1, "hello", 7);
  console.Refresh();
  EXPECT_EQ(ReadReady(sysop), RenderChanges(before, console.Screen()));
  console.Refresh();
  EXPECT_EQ(ReadReady(sysop), "");
}

TEST_F(ConsoleViewerTest, KeysLikeTheKeyboardsButNoShell) {
  ASSERT_EQ(write(sysop, "a\x1bj\x1bh", 5), 5);
  console.Pump();
  ASSERT_TRUE(console.KeyAvailable());
  EXPECT_EQ(console.TakeKey().ch, 'a');
  ASSERT_TRUE(console.AltHeld());
  const BiosKey altH = console.TakeKey();
  EXPECT_EQ(altH.scan, scan::kAltH);
  EXPECT_TRUE(altH.alt);
  EXPECT_FALSE(console.KeyAvailable());
}

// A paste without end through the socket fills the keyboard buffer and no
// more, as the terminal's does.
TEST_F(ConsoleViewerTest, PastedKeysStopAtAFullKeyBuffer) {
  const std::string paste(4000, 'p');
  ASSERT_EQ(write(sysop, paste.data(), paste.size()), static_cast<ssize_t>(paste.size()));
  for (int i = 0; i < 3; ++i) console.Pump();
  int keys = 0;
  while (console.KeyAvailable()) keys += console.TakeKey().ch == 'p';
  EXPECT_EQ(keys, 15);
}

TEST_F(ConsoleViewerTest, AViewerThatStopsReadingNeverHoldsTheDoor) {
  int small = 4096;
  setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  for (int i = 0; i < 200; ++i) {
    console.Screen().WriteDirect(1 + i % 25, 1, std::string(80, static_cast<char>('a' + i % 26)), 7);
    console.Refresh();  // would stall here if the viewer could hold it up
  }
  EXPECT_FALSE(console.ViewerLost());
  ReadReady(sysop);
  // Once it reads again it is brought up to date in full.
  console.Refresh();
  EXPECT_EQ(ReadReady(sysop), RenderFull(console.Screen()));
}

TEST_F(ConsoleViewerTest, HangUpIsNoticed) {
  EXPECT_EQ(console.ViewerFd(), sv[1]);
  shutdown(sysop, SHUT_RDWR);
  console.Pump();
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_TRUE(console.ViewerLost());
  EXPECT_EQ(console.ViewerFd(), -1);
  console.AttachViewer(-1);
  EXPECT_FALSE(console.ViewerLost());
}

}  // namespace
}  // namespace gw
