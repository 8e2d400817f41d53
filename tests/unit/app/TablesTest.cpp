#include "app/Tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/CommandLine.h"
#include "platform/Text.h"

namespace gw {
namespace {

TEST(ProperCase, CapitalisesEachWord) {
  struct {
    const char* in;
    const char* out;
  } const cases[] = {
      {"JOHN SMITH", "John Smith"},
      {"mary-ann o'neil", "Mary-Ann O'Neil"},
      {"j.r. ewing", "J.R. Ewing"},
      {"MCDONALD", "Mcdonald"},
      {"  bob", "  Bob"},
      {"x", "X"},
      {"", ""},
      {"1st PLACE", "1st Place"},
      {"\x8e\x84RIK \x99", "\x8e\x84rik \x99"},  // code-page letters stay as they are
      {"a--b", "A--B"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProperCase(c.in), c.out) << c.in;
}

TEST(NumberText, DecimalWithoutBlanks) {
  EXPECT_EQ(NumberText(5), "5");
  EXPECT_EQ(NumberText(-3), "-3");
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-32768), "-32768");
}

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
  struct {
    const char* text;
    double value;
  } const cases[] = {
      {"1", 1}, {"  1", 1}, {"1.0", 1}, {"2 allow", 2}, {"1.5", 1.5}, {"-4x", -4},
      {"+7", 7}, {"Deny", 0}, {"", 0}, {".5", 0.5}, {"1.2.3", 1.2}, {"-", 0},
      {"\t1", 0},  // only blanks are skipped
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

TEST(ColourStrings, SetOnlyForAnsiOrBetterAsText) {
  struct {
    const char* mode;
    bool colours;
  } const cases[] = {{"1", true}, {"2", true}, {"9", true}, {"10", true}, {"0", false}, {"", false}};
  for (const auto& c : cases) {
    const ColourStrings s = fillColourStrings(c.mode);
    EXPECT_EQ(s.green, c.colours ? "\x1b[32m" : "") << c.mode;
    EXPECT_EQ(s.reset, c.colours ? "\x1b[0m" : "") << c.mode;
  }
  const ColourStrings a = fillColourStrings("1");
  EXPECT_EQ(a.bold + a.red + a.yellow + a.blue + a.magenta + a.cyan + a.white,
            "\x1b[1m\x1b[31m\x1b[33m\x1b[34m\x1b[35m\x1b[36m\x1b[37m");
}

TEST(DoorMessages, CarryTheSessionAndColours) {
  using enum DoorMessage;
  DoorSession s{"John Smith", "", "2400 Baud", "2", "1", "45"};
  const DoorMessageTable m = fillDoorMessages(s, fillColourStrings("1"));
  EXPECT_EQ(m[kChatEntered], "\x1b[0m\f\r\n\r\n\x1b[1mSysop Chat Mode Entered...");
  EXPECT_EQ(m[kChatEscHint], "\xFE ESC to End Chat Mode\r\n");
  EXPECT_EQ(m[kChatGreeting], "\r\nHello John Smith, this is the Sysop.\r\n");
  EXPECT_EQ(m[kMorePrompt], "\x1b[1m\x1b[32mMore \x1b[33mY\x1b[32m/\x1b[33mN\x1b[32m ? ");
  EXPECT_EQ(m[kMorePromptErase], "\x1b[0m\b\b\b\b\b\b\b\b\b\b\b\b");
  EXPECT_EQ(m[kShellBanner], "\x1b[0mSysop DOS Shell Function:\r\n\r\nType EXIT to return to door");
  EXPECT_EQ(m[kKeyHelpLine].size(), 80u);
  EXPECT_EQ(m[kKeyHelpLine].substr(0, 48), " ALT: H/Hangup  X/Xit to BBS  -/- time  +/+ time");
  const std::string fields[] = {m[kCallerName], m[kCallerLocation], m[kConnectSpeed],
                                m[kCommPort],   m[kGraphicsMode],   m[kMinutesLeft]};
  const std::string want[] = {"John Smith", "", "2400 Baud", "2", "1", "45"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fields[i], want[i]) << "entry " << 30 + i;
  EXPECT_EQ(m[kLocalModeLabel], "Local Mode");
  EXPECT_EQ(m[kMinutesSuffix], " min. ");
}

TEST(DoorMessages, PlainTextHasNoEscapes) {
  using enum DoorMessage;
  const DoorMessageTable m = fillDoorMessages(noDropFileSession(), fillColourStrings("0"));
  EXPECT_EQ(m[kSysopTypingColour], "");
  EXPECT_EQ(m[kCallerTypingColour], "");
  EXPECT_EQ(m[kInactivityHangUp], "\r\n**** User inactivity timeout, Hanging Up...");
  EXPECT_EQ(m[kTimeLimitExceeded], "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n");
  int entry = 0;
  for (const std::string& text : m) {
    ++entry;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << "entry " << entry;
  }
  EXPECT_EQ(entry, 37);
}

TEST(DoorSettings, HoldTheTwentyValues) {
  const DoorSettingTable s = fillDoorSettings();
  const std::vector<int16_t> inOrder(s.begin(), s.end());
  const std::vector<int16_t> want = {55, 15, 120, 18, 72, 23, 1, 27, 1, 0,
                                     5,  1,  120, 1,  0,  1,  1, 42, 1, 1};
  EXPECT_EQ(inOrder, want);
}

TEST(StatusLabels, ChosenAndWrittenIntoEntry24) {
  struct {
    const char* mode;
    const char* label;
  } const emulation[] = {{"0", "(ASCII)"}, {"1", " (ANSI)"}, {"2", "  (AVT)"}, {"9", "  (AVT)"},
                         {"10", ""},       {"", ""},         {"00", ""}};
  for (const auto& c : emulation) EXPECT_EQ(emulationLabel(c.mode), c.label) << c.mode;
  EXPECT_EQ(multitaskerLabel(0), " (DOS)");
  EXPECT_EQ(multitaskerLabel(1), " (WIN)");
  EXPECT_EQ(multitaskerLabel(2), "  (DV)");
  EXPECT_EQ(multitaskerLabel(5), "(OS/2)");

  std::string entry = fillDoorMessages(noDropFileSession(), {})[DoorMessage::kKeyHelpLine];
  writeLabel(entry, kEmulationLabelColumn, emulationLabel("0"));
  writeLabel(entry, kMultitaskerLabelColumn, multitaskerLabel(0));
  EXPECT_EQ(entry.size(), 80u);
  EXPECT_EQ(entry.substr(64), " (ASCII)  (DOS) ");
  std::string blank = fillDoorMessages(noDropFileSession(), {})[DoorMessage::kKeyHelpLine];
  writeLabel(blank, kEmulationLabelColumn, emulationLabel(""));
  EXPECT_EQ(blank.substr(48), std::string(32, ' '));
}

TEST(NoDropFileSession, LocalUnknownCaller) {
  const DoorSession s = noDropFileSession();
  EXPECT_EQ(s.callerName, "Unknown");
  EXPECT_EQ(s.callerLocation, "Nowhere");
  EXPECT_EQ(s.connectSpeed, "");
  EXPECT_EQ(s.commPort, "0");
  EXPECT_EQ(s.graphicsMode, "1");
  EXPECT_EQ(s.minutesLeft, "180");
}

TEST(CommandTail, JoinedDroppedAndUpcased) {
  struct {
    std::vector<std::string> args;
    const char* tail;
  } const cases[] = {
      {{}, ""},
      {{"gatewd1.cfg", "/dorinfo1.def"}, "GATEWD1.CFG /DORINFO1.DEF"},
      {{"  a.cfg ", "/x"}, "A.CFG  /X"},  // leading blanks go, inner and trailing stay
      {{"", "b"}, "B"},
      {{"c:\\bbs\\door.sys"}, "C:\\BBS\\DOOR.SYS"},
      {{"\x84t\xe9"}, "\x84T\xe9"},  // only a to z change
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commandTail(c.args), c.tail);
    // As typed: the same but for the letters' case.
    EXPECT_EQ(AsciiUpper(typedCommandTail(c.args)), c.tail);
  }
  EXPECT_EQ(typedCommandTail({"  gw1.cfg", "/bbs/Node1/door32.sys"}), "gw1.cfg /bbs/Node1/door32.sys");
  const char* argv[] = {"GateWd", "gatewd1.cfg", "/"};
  EXPECT_EQ(commandTail(3, argv), "GATEWD1.CFG /");
  EXPECT_EQ(typedCommandTail(3, argv), "gatewd1.cfg /");
}

}  // namespace
}  // namespace gw
