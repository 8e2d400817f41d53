#include "DoorFixture.h"

namespace gw::test {
namespace {

TEST_F(DoorTest, AltHInALocalSessionHangsUpWithoutTouchingTheLine) {
  Start("0");
  p.LocalScan(scan::kAltH, true);
  EXPECT_EQ(RunToExit([&] { door.GetKey(); }), 0);
  EXPECT_TRUE(p.serial.calls.empty());
  // The local shut-down clears the screen after the notice.
  EXPECT_EQ(p.Row(25), std::string(80, ' '));
}

TEST_F(DoorTest, AltHOnALineDropsDtrAndShowsTheNotice) {
  p.serial.fossilAnswers = true;
  Start("1");
  p.LocalScan(scan::kAltH, true);
  EXPECT_EQ(RunToExit([&] { door.GetKey(); }), 0);
  const auto& calls = p.serial.calls;
  EXPECT_EQ(calls[calls.size() - 3], "SetDtr 0");
  EXPECT_EQ(calls.back(), "Close");
  EXPECT_GE(p.idles, 55u);
  EXPECT_EQ(p.Row(25).substr(28, 21), "  Returning to BBS...");
}

TEST_F(DoorTest, HotKeyConditions) {
  struct Case {
    uint8_t scanCode;
    std::optional<DoorSetting> setting;
    int value;
    bool ends;
  } cases[] = {
      {scan::kAltX, DoorSetting::kExitKeys, 1, true},
      {scan::kAltR, DoorSetting::kExitKeys, 1, true},
      {scan::kAltX, DoorSetting::kExitKeys, 0, false},
      {scan::kAltC, DoorSetting::kChatLock, 1, false},
      {0x1E /* ALT-A */, std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    OwnDoor own;
    DoorSettingTable s = StandardSettings();
    if (c.setting) s[*c.setting] = static_cast<int16_t>(c.value);
    own.Start(StandardMessages(true), s);
    own.p.LocalScan(c.scanCode, true);
    own.p.LocalKey('k', 1);
    std::optional<int> code;
    try {
      EXPECT_EQ(own.door.GetKey(), "k");  // the hot key was swallowed
    } catch (const ProgramExit& e) {
      code = e.code;
    }
    EXPECT_EQ(code.has_value(), c.ends) << int(c.scanCode);
  }
}

TEST_F(DoorTest, TimeKeysMoveAMinuteOnlyWhileTheClockRuns) {
  Start("0", "1", "10");
  const int32_t before = door.TimeLeft();
  p.LocalScan(scan::kAltMinus, true);
  p.LocalScan(scan::kAltMinus, true);
  p.LocalScan(scan::kAltEquals, true);
  p.LocalKey('k');
  door.GetKey();
  EXPECT_EQ(door.TimeLeft(), before - 60);
  EXPECT_EQ(p.Row(25).substr(71), " 9 min.  ");

  door.StopClock();
  p.LocalScan(scan::kAltEquals, true);
  p.LocalKey('k');
  const int32_t stopped = door.TimeLeft();
  door.GetKey();
  EXPECT_EQ(door.TimeLeft(), stopped);
}

TEST_F(DoorTest, MoreTimeInTheFirstMinuteDoesNotEndTheCall) {
  Start("0", "1", "5");
  p.LocalScan(scan::kAltEquals, true);
  p.LocalKey('k');
  EXPECT_EQ(door.GetKey(), "k");
  EXPECT_EQ(p.Row(25).substr(71), " 6 min.  ");
}

TEST_F(DoorTest, LostCarrierAtAPromptEndsTheCallWithoutDroppingDtr) {
  p.serial.fossilAnswers = true;
  Start("1");
  p.serial.carrierLostAt = 5;
  EXPECT_EQ(RunToExit([&] { door.GetKey(); }), 0);
  for (const auto& c : p.serial.calls) EXPECT_NE(c, "SetDtr 0");
  EXPECT_EQ(p.serial.calls.back(), "Close");
  EXPECT_GE(p.idles, 5u + 18u);  // the one-second pause after the notice
  EXPECT_EQ(p.serial.sent, "");  // the reset is dropped on the dead line
  EXPECT_EQ(p.Row(25).substr(28, 21), "  Returning to BBS...");
}

TEST_F(DoorTest, CarrierWatchOffIgnoresALostCarrier) {
  p.serial.fossilAnswers = true;
  settings[DoorSetting::kCarrierWatch] = 0;
  Start("1");
  p.serial.carrierLostAt = 0;
  p.CallerTypes("x", 50);
  EXPECT_EQ(door.GetKey(), "x");
}

TEST_F(DoorTest, StatusAreaWithoutHelpRowAndHidden) {
  settings[DoorSetting::kLastTextRow] = 24;
  Start("0");
  EXPECT_EQ(p.Row(24), std::string(80, ' '));
  EXPECT_EQ(p.Row(25).substr(0, 11), " John Smith");

  OwnDoor own;
  DoorSettingTable s = StandardSettings();
  s[DoorSetting::kStatusLineShown] = 0;
  own.Start(StandardMessages(true), s);
  EXPECT_EQ(own.p.Row(25), std::string(80, ' '));
  own.door.StatusMessage(" Hanging Up...");
  EXPECT_EQ(own.p.Row(25).substr(32, 14), " Hanging Up...");
}

TEST_F(DoorTest, LongNameRunsIntoTheConnectionField) {
  messages[DoorMessage::kCallerName] = std::string(50, 'N');
  Start("0");
  EXPECT_EQ(p.Row(25).substr(1, 40), std::string(40, 'N'));
  EXPECT_EQ(p.Row(25).substr(41, 10), "Local Mode");
}

}  // namespace
}  // namespace gw::test
