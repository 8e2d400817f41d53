// The framework with the chat lock open, on the host platform: the sysop at
// a pty console chats with a caller on a real socket pair.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "DoorProcess.h"
#include "app/Tables.h"
#include "door/Door.h"
#include "platform/Dos.h"
#include "platform/host/HostPlatform.h"

namespace gw::e2e {
namespace {

int ChatDoor() {
  HostPlatform platform(ReadHostConfig(environ));
  Door door(platform);
  DoorSession session = noDropFileSession();
  session.callerName = "John Doe";
  session.commPort = "1";
  session.graphicsMode = "1";
  DoorMessageTable messages = fillDoorMessages(session, fillColourStrings("1"));
  DoorSettingTable settings = fillDoorSettings();
  settings[DoorSetting::kChatLock] = 0;  // chat unlocked
  int linkMode = 0, flow = 2, irq = 0;
  try {
    door.DoorInit(messages, settings, linkMode, flow, irq);
    door.PrintLine("ready");
    const std::string key = door.GetKey();  // the chat runs inside this wait
    door.PrintLine("after chat: " + key);
    door.DoorShutdown();
  } catch (const ProgramExit& e) {
    return e.code;
  }
}

TEST(ChatOverSocket, BothTypistsInTheirColoursThenTheDoorGoesOn) {
  DoorDir dir;
  DoorProcess door(dir, DoorProcess::InChild{ChatDoor});
  ASSERT_TRUE(door.CallerSees("ready\r\n"));
  door.SysopTypes("\x1b" "c");
  ASSERT_TRUE(door.CallerSees("Hello John Doe, this is the Sysop.\r\n"));
  // The chat drops what was typed before it; give it the moment to do so.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  door.SysopTypes("hi");
  ASSERT_TRUE(door.CallerSees("\x1b[36mhi"));
  door.CallerSends("yo\r");
  ASSERT_TRUE(door.CallerSees("\x1b[35myo\r\n"));
  door.SysopTypes("\x1b");  // a lone ESC ends the chat once the decoder's wait is over
  ASSERT_TRUE(door.CallerSees("Sysop Chat Mode Ended.  Type the letter  R.\r\n"));
  door.CallerSends("R");
  ASSERT_TRUE(door.CallerSees("after chat: R\r\n"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ConsoleRestored());
}

}  // namespace
}  // namespace gw::e2e
