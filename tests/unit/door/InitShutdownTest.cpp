#include "DoorFixture.h"

namespace gw::test {
namespace {

TEST_F(DoorTest, LocalSessionOpensNoLinkAndShowsLocalMode) {
  Start("0");
  EXPECT_EQ(linkMode, kLinkLocal);
  EXPECT_TRUE(door.LocalMode());
  EXPECT_TRUE(p.serial.calls.empty());
  EXPECT_EQ(p.Row(24), messages[DoorMessage::kKeyHelpLine]);
  EXPECT_EQ(p.Row(25).substr(0, 11), " John Smith");
  EXPECT_EQ(p.Row(25).substr(41, 10), "Local Mode");
  EXPECT_EQ(p.Row(25).substr(71), " 60 min. ");
  EXPECT_EQ(p.console.screen.At(25, 1).attr, 27);
  EXPECT_EQ(p.console.screen.At(1, 1).ch, ' ');
}

TEST_F(DoorTest, PortTextDecidesTheSession) {
  struct Case {
    const char* port;
    bool local;
  } cases[] = {{"0", true}, {"", true}, {"COM1", true}, {" 2", false}, {"2", false}};
  for (const Case& c : cases) {
    OwnDoor own;
    DoorMessageTable m = StandardMessages(true);
    m[DoorMessage::kCommPort] = c.port;
    own.Start(m);
    EXPECT_EQ(own.door.LocalMode(), c.local) << c.port;
    EXPECT_EQ(own.p.serial.calls.empty(), c.local) << c.port;
  }
}

TEST_F(DoorTest, FossilLinkGetsItsLabelAndTheCallerAClearScreen) {
  p.serial.fossilAnswers = true;
  messages[DoorMessage::kCommPort] = " 2";
  door.DoorInit(messages, settings, linkMode, flow, irq);
  EXPECT_EQ(linkMode, kLinkFossil);
  EXPECT_EQ(p.serial.calls[0], "FossilProbe 2");
  EXPECT_EQ(p.serial.calls[1], "Open 2 2 1");
  EXPECT_EQ(p.serial.calls[2], "SetCarrierWatch 1");
  EXPECT_EQ(door.Messages()[DoorMessage::kConnectSpeed], "2400 Baud (Fossil)");
  EXPECT_EQ(p.Row(25).substr(41, 18), "2400 Baud (Fossil)");
  EXPECT_EQ(p.serial.sent, "\x1b[0m\x1b[2J\x1b[H");
}

TEST_F(DoorTest, NoFossilMeansUartAndLinkModeOneSkipsTheProbe) {
  p.serial.fossilAnswers = false;
  Start("1");
  EXPECT_EQ(linkMode, kLinkUart);
  EXPECT_EQ(p.serial.calls[1], "Open 1 2 0");
  EXPECT_EQ(door.Messages()[DoorMessage::kConnectSpeed], "2400 Baud");

  OwnDoor own;
  own.linkMode = 1;
  own.Start(messages, settings);
  EXPECT_EQ(own.p.serial.calls[0], "Open 1 2 0");
}

TEST_F(DoorTest, PortThatCannotBeOpenedEndsCleanlyWithAMessage) {
  p.serial.openFails = true;
  try {
    Start("3");
    FAIL() << "DoorInit returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
    EXPECT_NE(e.message.find("COM3"), std::string::npos);
  }
}

TEST(ParseNumber, LeadingIntegerOfText) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"", 0},      {"  12", 12},  {"7x", 7},       {"-3", -3},    {"abc", 0},
               {"&H1F", 31}, {"&hff", 255}, {" 2400 Baud", 2400}, {"-", 0}};
  for (const Case& c : cases) EXPECT_EQ(Door::ParseNumber(c.text), c.value) << c.text;
}

TEST_F(DoorTest, ShutdownSendsOnlyTheResetToAnsiAndNothingToPlainCallers) {
  p.serial.fossilAnswers = true;
  Start("1", "1");
  EXPECT_EQ(RunToExit([&] { door.DoorShutdown(); }), 0);
  EXPECT_EQ(p.serial.sent, "\x1b[0m");
  EXPECT_EQ(p.serial.calls.back(), "Close");
  EXPECT_EQ(p.Row(25).substr(28, 21), "  Returning to BBS...");

  OwnDoor own;
  DoorMessageTable m = StandardMessages(false);
  m[DoorMessage::kCommPort] = "1";
  m[DoorMessage::kGraphicsMode] = "0";
  own.Start(m, StandardSettings(), true);
  try {
    own.door.DoorShutdown();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(own.p.serial.sent, "");
}

TEST_F(DoorTest, LocalShutdownClearsTheWholeScreen) {
  Start("0");
  EXPECT_EQ(RunToExit([&] { door.DoorShutdown(); }), 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(p.Row(r), std::string(80, ' ')) << r;
  EXPECT_TRUE(p.serial.calls.empty());
}

}  // namespace
}  // namespace gw::test
