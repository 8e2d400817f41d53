#include "DoorFixture.h"

namespace gw::test {
namespace {

class InputTest : public DoorTest {
 protected:
  void SetUp() override {
    p.serial.fossilAnswers = true;
    Start("1", "1");
  }
};

TEST_F(InputTest, PromptChoiceTakesOnlyListedKeysInUpperCase) {
  p.CallerTypes("\r xy", 5);
  EXPECT_EQ(door.PromptChoice("Continue [Y/n]? ", "yn"), "Y");
  EXPECT_EQ(p.serial.sent, "Continue [Y/n]? ");  // nothing echoed
  EXPECT_EQ(p.serial.calls.back(), "FlushOutput");
  p.CallerTypes("n");
  EXPECT_EQ(door.PromptChoice("", "YN"), "N");
}

TEST_F(InputTest, PromptChoiceWithNoKeysReturnsAtOnce) {
  EXPECT_EQ(door.PromptChoice("Hello", ""), "");
  EXPECT_EQ(p.serial.sent, "Hello");
  EXPECT_EQ(p.idles, 0u);
}

TEST_F(InputTest, HotKeysAreServedBetweenTwelveCharacterPieces) {
  // ALT-X waiting before the prompt goes out ends the call after its first piece.
  p.LocalScan(scan::kAltX, true);
  EXPECT_EQ(RunToExit([&] { door.PromptChoice("\x1b[31mYour selection: ", "12EV"); }), 0);
  EXPECT_EQ(p.serial.sent, "\x1b[31mYour se\x1b[0m");  // 12 bytes, the escape included
}

// The 12-character pieces would split "ESC [0m" of the view's prompt, and
// a terminal may show a lone "m" that comes in a write of its own.
TEST_F(InputTest, APromptGoesOutInOneWriteWithWhatWasGathered) {
  const std::string page = "SMITH\r\n";
  const std::string prompt = "\x1b[31mContinue [Y/n]? \x1b[0m";  // 12 + 12 + 1
  const std::string shell = "\r\n\r\n\x1b[31mThe Sysop has shelled to DOS...\r\n";
  const std::string back =
      "\r\n\x1b[1m\x1b[32m\r\nThe Sysop has Returned from DOS, Thanks for Waiting!\r\n\r\n";
  struct Case {
    const char* name;
    std::function<void(fake::FakePlatform&)> script;
    std::vector<std::string> writes;
  } cases[] = {
      {"no key", [](fake::FakePlatform& p) { p.CallerTypes("y", 3); }, {page + prompt}},
      {"the answer during the prompt", [](fake::FakePlatform& p) { p.CallerTypes("y"); },
       {page + prompt}},
      // What is shown goes before the shell; the rest after it, in one write.
      {"the sysop's shell after the first piece",
       [](fake::FakePlatform& p) {
         p.LocalScan(scan::kAltJ, true);
         p.CallerTypes("y", 3);
       },
       {page + prompt.substr(0, 12) + shell, back + prompt.substr(12)}},
  };
  for (const Case& c : cases) {
    OwnDoor own;
    DoorMessageTable m = StandardMessages(true);
    m[DoorMessage::kCommPort] = "1";
    own.Start(m, StandardSettings(), true);
    own.p.serial.writes.clear();
    own.door.PrintText(page);
    c.script(own.p);
    EXPECT_EQ(own.door.PromptChoice(prompt, "YN"), "Y") << c.name;
    EXPECT_EQ(own.p.serial.writes, c.writes) << c.name;
  }
}

TEST_F(InputTest, LocalKeyComesBeforeTheCallersByte) {
  p.CallerTypes("c");
  p.LocalKey('s');
  EXPECT_EQ(door.GetKey(), "s");
  EXPECT_EQ(door.GetKey(), "c");
  p.LocalScan(0x48, false);  // cursor up: NUL and the scan code
  EXPECT_EQ(door.GetKey(), std::string("\0\x48", 2));
}

TEST_F(InputTest, InputLineDrawsTheFieldAndEditsUpperCase) {
  p.CallerTypes("\bsmiTH\r");
  EXPECT_EQ(door.InputLine("Name to add: ", 15, 4, -35), "SMITH");
  door.Flush();
  EXPECT_EQ(p.serial.sent, "Name to add: \x1b[1m\x1b[37m\x1b[41m" + std::string(35, ' ') +
                               "\x1b[35DSMITH\x1b[0m\x1b[37m\r\n");
}

// Telnet, ssh and most terminals send DEL for Backspace.
TEST_F(InputTest, InputLineTakesDelAsBackspace) {
  p.CallerTypes("\x7f" "Abcd\x7f\x7fx\b\x7fy\r");
  EXPECT_EQ(door.InputLine("", 15, 4, 35), "Ay");
  door.Flush();
  const std::string& sent = p.serial.sent;
  EXPECT_NE(sent.find("\x1b[35DAbcd\b \b\b \bx\b \b\b \by\x1b[0m"), std::string::npos) << sent;
  EXPECT_EQ(sent.find('\x7f'), std::string::npos);
}

TEST_F(InputTest, InputLineEscapeClearsAndFullFieldDropsKeys) {
  p.CallerTypes("abc\x1b");
  p.CallerTypes(std::string(36, 'z') + "\r");
  p.LocalScan(0x4B, false, 0);  // a local cursor key is ignored
  const std::string text = door.InputLine("", 15, 4, -35);
  door.Flush();
  EXPECT_EQ(text, std::string(35, 'Z'));
  const std::string& sent = p.serial.sent;
  EXPECT_NE(sent.find("ABC\b \b\b \b\b \b" + std::string(35, 'Z') + "\x1b[0m"), std::string::npos);
}

TEST_F(InputTest, InputLineInPlainTextStillDrawsTheField) {
  OwnDoor own;
  DoorMessageTable m = StandardMessages(false);
  m[DoorMessage::kCommPort] = "1";
  m[DoorMessage::kGraphicsMode] = "0";
  own.Start(m, StandardSettings(), true);
  own.p.CallerTypes("a\r");
  EXPECT_EQ(own.door.InputLine("", 15, 4, 35), "a");
  own.door.Flush();
  EXPECT_EQ(own.p.serial.sent, std::string(35, ' ') + "\x1b[35Da\r\n");
}

TEST_F(InputTest, PurgeInputDropsKeysFromBothSides) {
  p.CallerTypes("abc");
  p.LocalKey('x');
  door.PurgeInput();
  EXPECT_FALSE(p.console.KeyAvailable());
  EXPECT_FALSE(p.serial.CharReady());
  EXPECT_EQ(p.serial.calls.back(), "FlushInput");
}

// Whatever the caller sends, it is a key for the door and never a sysop key.
TEST_F(InputTest, NoCallerByteActsAsASysopKey) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (int b = 0; b < 256; ++b) all += std::string{'\x1b', static_cast<char>(b)};
  p.CallerTypes(all);
  std::string got;
  for (size_t i = 0; i < all.size(); ++i) got += door.GetKey();
  EXPECT_EQ(got, all);
  EXPECT_TRUE(p.serial.calls.back() == "SetCarrierWatch 1");
}

}  // namespace
}  // namespace gw::test
