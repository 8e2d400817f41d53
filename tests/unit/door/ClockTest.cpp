/*
 * Checks how the door spends the caller's minutes and reacts to a silent caller, with the fake
 * platform supplying the ticks. A test sets its settings and starting tick first, because Start
 * hands them to DoorInit and then clears the bytes sent so far. It then moves the clock or waits
 * for a key, and compares the status row with what went down the line. Endings arrive as a
 * ProgramExit, which RunToExit turns into a return code.
 */
#include "DoorFixture.h"

namespace gw::test {
namespace {

class ClockTest : public DoorTest {
 protected:
  void SetUp() override {
    p.serial.fossilAnswers = true;
  }
  // Offset 71 leaves nine characters of the 80-column row, so expected values are padded or cut to
  // nine.
  std::string TimeField() { return p.Row(25).substr(71); }
  void AdvanceSeconds(uint64_t s) { p.clock.Advance(static_cast<uint32_t>(Seconds(s))); }
};

TEST_F(ClockTest, FieldShowsMinutesAndWarnsOnceBelowTwoMinutes) {
  Start("1", "1", "3");
  EXPECT_EQ(TimeField(), " 3 min.  ");
  // Start-up itself may take a few ticks, so stay clear of the threshold.
  AdvanceSeconds(58);
  door.UpdateClock();
  EXPECT_EQ(TimeField(), " 3 min.  ");
  EXPECT_EQ(p.serial.sent, "");
  // 58 + 3 = 61 seconds leave 119 of the 180, just under the 120-second threshold; the check
  // before it had about 122 left.
  AdvanceSeconds(3);  // below 120 clock seconds left
  door.UpdateClock();
  door.Flush();
  EXPECT_EQ(TimeField(), " 2 min.  ");
  EXPECT_EQ(p.serial.sent,
            "\a\r\n\x1b[31m\r\n**** Warning: Less than 2 minutes remaining this call.\r\n\r\n");
  p.serial.sent.clear();
  door.UpdateClock();
  EXPECT_EQ(p.serial.sent, "");
}

TEST_F(ClockTest, NoWarningWhenTheThresholdIsZero) {
  settings[DoorSetting::kLowTimeSeconds] = 0;
  Start("1", "1", "1");
  door.UpdateClock();
  EXPECT_EQ(p.serial.sent, "");
}

TEST_F(ClockTest, WideFieldIsCutAtTheEndOfTheScreen) {
  Start("1", "1", "180");
  EXPECT_EQ(TimeField(), " 180 min.");
}

TEST_F(ClockTest, MidnightDoesNotJumpTheClock) {
  p.clock.ticks = kTicksPerDay - Seconds(30);
  Start("1", "1", "10");
  // 30 seconds before midnight plus 31 after make 61, so about 539 of the 600 seconds remain.
  p.clock.ticks = Seconds(31);  // one clock minute later, past midnight
  EXPECT_GT(door.TimeLeft(), 60 * 10 - 63);
  EXPECT_LT(door.TimeLeft(), 60 * 10 - 58);
  door.UpdateClock();
  EXPECT_EQ(TimeField(), " 9 min.  ");
}

TEST_F(ClockTest, TimeLimitEndsTheCallInOrder) {
  Start("1", "1", "1");
  AdvanceSeconds(59);
  EXPECT_EQ(RunToExit([&] { door.UpdateClock(); }), 0);
  EXPECT_EQ(p.Row(24).substr(69, 10), "Exceeded  ");
  EXPECT_EQ(p.serial.sent,
            "\a\x1b[31m\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n\x1b[0m");
  // HangUp drops DTR for 55 ticks, then the shut-down closes the line.
  const auto& calls = p.serial.calls;
  // Must stop the test here: with fewer than three calls the unsigned index below would wrap
  // around.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 3], "SetDtr 0");
  EXPECT_EQ(calls[calls.size() - 2], "SetDtr 1");
  EXPECT_EQ(calls.back(), "Close");
}

TEST_F(ClockTest, MinutesThatAreNotANumberEndTheCallAtOnce) {
  EXPECT_EQ(RunToExit([&] { Start("1", "1", "none"); }), 0);
  // The text is still there because the exit leaves Start before it clears the sent bytes.
  EXPECT_NE(p.serial.sent.find("Time Limit Exceeded"), std::string::npos);
}

TEST_F(ClockTest, InactivityWarnsAfter91AndHangsUpAfter121Seconds) {
  Start("1", "1", "60");
  const auto code = RunToExit([&] { door.WaitForKey(); });
  EXPECT_EQ(code, 0);
  const std::string warning = "\x1b[31m\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.\r\n";
  const std::string hangup = "\x1b[31m\r\n**** User inactivity timeout, Hanging Up...\x1b[0m\r\n";
  EXPECT_EQ(p.serial.sent, "\a" + warning + hangup + "\x1b[0m");
  // 121 clock seconds of idling, the 54-tick pause and the 55 ticks of DTR low.
  EXPECT_GE(p.idles, Seconds(121));
  EXPECT_LE(p.idles, Seconds(122) + 54 + 55);
}

TEST_F(ClockTest, KeyEndsTheWaitAndTheNextWaitStartsAfresh) {
  Start("1", "1", "60");
  p.CallerTypes("a", Seconds(100));
  EXPECT_EQ(door.GetKey(), "a");
  EXPECT_EQ(p.serial.sent.substr(0, 2), "\a\x1b");  // warned once in the first wait
  p.serial.sent.clear();
  // Added to the first wait's 100 seconds, these 80 would pass the 121-second hang-up; counted
  // alone they stay below the warning.
  p.CallerTypes("b", Seconds(80));
  EXPECT_EQ(door.GetKey(), "b");
  EXPECT_EQ(p.serial.sent, "");
}

TEST_F(ClockTest, StopAndResumeKeepTheMinutes) {
  Start("1", "1", "10");
  AdvanceSeconds(30);
  door.StopClock();
  door.UpdateClock();
  EXPECT_EQ(TimeField(), " Paused  ");  // cut at column 80
  // As long as the whole ten-minute allowance, so counting the pause would end the call; only the
  // 30 seconds before it are spent, and 570 seconds still show as 10 minutes.
  AdvanceSeconds(600);  // a long chat
  door.ResumeClock();
  door.UpdateClock();
  EXPECT_EQ(TimeField(), " 10 min. ");
}

}  // namespace
}  // namespace gw::test
