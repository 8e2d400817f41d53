#include "DoorFixture.h"

namespace gw::test {
namespace {

class ChatTest : public DoorTest {
 protected:
  void SetUp() override {
    p.serial.fossilAnswers = true;
    settings[DoorSetting::kChatLock] = 0;  // chat unlocked
    Start("1", "1", "60");
  }
  // The bytes the caller received after the chat's opening lines.
  std::string Typed() {
    const std::string opening = "Hello John Smith, this is the Sysop.\r\n\r\n";
    const size_t at = p.serial.sent.find(opening);
    EXPECT_NE(at, std::string::npos);
    std::string rest = p.serial.sent.substr(at + opening.size());
    const std::string closing = "\x1b[32m\r\n\r\nSysop Chat Mode Ended.";
    const size_t end = rest.find(closing);
    return end == std::string::npos ? rest : rest.substr(0, end);
  }
  void SysopTypes(std::string_view text, uint64_t after = 1) {
    for (char c : text) p.LocalKey(c, after);
  }
};

TEST_F(ChatTest, TypistColoursGoOutOnceAtEachChange) {
  p.LocalScan(scan::kAltC, true);
  SysopTypes("hi", 2);
  p.CallerTypes("yo", 4);
  p.LocalKey('!', 6);
  p.CallerTypes("z", 6);      // read in the same pass as the sysop's key: dropped
  p.CallerTypes("\x1b", 8);  // the caller's ESC does nothing
  p.LocalKey('\x1b', 10);
  p.LocalKey('k', 12);
  EXPECT_EQ(door.GetKey(), "k");
  // Each ESC is a key of its typist too: the colour changes before the
  // caller's ESC is ignored and before the sysop's ESC ends the chat.
  EXPECT_EQ(Typed(), "\x1b[36mhi\x1b[35myo\x1b[36m!\x1b[35m\x1b[36m");
  EXPECT_EQ(door.Settings()[DoorSetting::kChatLock], 0);
  EXPECT_EQ(p.Row(25).substr(71), " 60 min. ");
}

TEST_F(ChatTest, PurgesKeysTypedBeforeTheChat) {
  p.CallerTypes("early");
  p.LocalScan(scan::kAltC, true);
  p.LocalKey('\x1b', 3);
  p.LocalKey('k', 4);
  // The caller's bytes arrived before ALT-C was taken: the chat drops them.
  door.PollHotKeys();
  EXPECT_FALSE(p.serial.CharReady());
}

TEST_F(ChatTest, WrapAtEightyColumns) {
  struct Case {
    std::string typed;
    std::string expected;
  } cases[] = {
      // The 80th character inside a word: the word's start is erased and
      // shown again on the next line.
      {std::string(70, 'a') + " bcdefghij",
       std::string(70, 'a') + " bcdefghi" + std::string(8, 'x') + "\r\nbcdefghij"},
      // A blank as the 80th character only starts a new line.
      {std::string(79, 'a') + " z", std::string(79, 'a') + "\r\nz"},
      // No blank at all: the line is forgotten, the terminal wraps.
      {std::string(81, 'a') + "\b", std::string(81, 'a') + "\b \b"},
      // BS right after CR does nothing.
      {"ab\r\b", "ab\r\n"},
      // DEL, the Backspace of most terminals, is BS: never shown or kept.
      {"abc\x7f\x7f" "d", "abcxxd"},
      {"ab\r\x7f", "ab\r\n"},
      // The DEL took one off the line: the 80th character is "c".
      {std::string(78, 'a') + "\x7f" " bc", std::string(78, 'a') + "x bx\r\nbc"},
  };
  for (const Case& c : cases) {
    OwnDoor own;
    DoorSettingTable s = StandardSettings();
    s[DoorSetting::kChatLock] = 0;
    DoorMessageTable m = StandardMessages(false);
    m[DoorMessage::kCommPort] = "1";
    own.Start(m, s, true);
    own.p.LocalScan(scan::kAltC, true);
    own.p.CallerTypes(c.typed, 2);
    own.p.LocalKey('\x1b', 3);
    own.p.LocalKey('k', 4);
    own.door.GetKey();
    std::string expected = c.expected;
    // Erase sequences stand as 'x' in the table for readability.
    std::string spelled;
    for (char ch : expected) spelled += ch == 'x' ? std::string("\b \b") : std::string(1, ch);
    const std::string& sent = own.p.serial.sent;
    const size_t at = sent.find(", this is the Sysop.\r\n\r\n");
    ASSERT_NE(at, std::string::npos);
    const std::string typed = sent.substr(at + 24, sent.find("\r\n\r\nSysop Chat Mode Ended") - at - 24);
    EXPECT_EQ(typed, spelled) << c.typed;
  }
}

TEST_F(ChatTest, LockedChatKeyDoesNothing) {
  OwnDoor own;
  own.Start();
  own.p.LocalScan(scan::kAltC, true);
  own.p.LocalKey('k', 1);
  EXPECT_EQ(own.door.GetKey(), "k");
  EXPECT_EQ(own.p.serial.sent.find("Chat"), std::string::npos);
}

TEST_F(ChatTest, TimeLimitCutsTheChatShort) {
  OwnDoor own;
  DoorSettingTable s = StandardSettings();
  s[DoorSetting::kChatLock] = 0;
  DoorMessageTable m = StandardMessages(true, "John Smith", "2400 Baud", "1");
  m[DoorMessage::kMinutesLeft] = "1";
  own.p.serial.fossilAnswers = true;  // a line: the shut-down keeps the status area
  own.Start(m, s);
  own.p.LocalScan(scan::kAltC, true);
  try {
    own.door.GetKey();
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(own.p.Row(24).substr(69, 10), "Exceeded  ");
}

class ShellTest : public DoorTest {};

TEST_F(ShellTest, ShellRunsBetweenItsMessagesAndRestartsTheWait) {
  p.serial.fossilAnswers = true;
  Start("1", "1", "60");
  std::string screenDuringShell;
  p.process.duringShell = [&] {
    screenDuringShell = p.Row(5);  // at the emulator's cursor, below the caller's lines
    EXPECT_EQ(p.console.screen.CursorRow(), 5);
    EXPECT_EQ(p.Row(25), std::string(80, ' '));  // status area cleared too
    p.clock.Advance(18 * 200);                   // a long shell
  };
  p.LocalScan(scan::kAltJ, true);
  p.CallerTypes("k", 5);
  EXPECT_EQ(door.GetKey(), "k");
  EXPECT_EQ(p.process.calls, std::vector<std::string>{"RunShell"});
  EXPECT_EQ(screenDuringShell.substr(0, 25), "Sysop DOS Shell Function:");
  EXPECT_EQ(p.serial.sent,
            "\r\n\r\n\x1b[31mThe Sysop has shelled to DOS...\r\n"
            "\r\n\x1b[1m\x1b[32m\r\nThe Sysop has Returned from DOS, Thanks for Waiting!\r\n\r\n");
  EXPECT_EQ(p.Row(25).substr(71), " 57 min. ");
}

TEST_F(ShellTest, ShellThatUsesUpTheTimeEndsTheCallBeforeTheReturnMessage) {
  p.serial.fossilAnswers = true;
  Start("1", "1", "1");
  p.process.duringShell = [&] { p.clock.Advance(18 * 60); };
  p.LocalScan(scan::kAltJ, true);
  EXPECT_EQ(RunToExit([&] { door.GetKey(); }), 0);
  EXPECT_NE(p.serial.sent.find("Time Limit Exceeded"), std::string::npos);
  EXPECT_EQ(p.serial.sent.find("Returned from DOS"), std::string::npos);
}

TEST_F(ShellTest, ShellThatCannotStartIsAFrameworkFailure) {
  Start("0");
  for (int number : {7, 5}) {
    p.process.shellError = number;
    p.LocalScan(scan::kAltJ, true);
    try {
      door.PollHotKeys();
      FAIL();
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, number);
      EXPECT_TRUE(e.inFramework);
    }
  }
}

}  // namespace
}  // namespace gw::test
