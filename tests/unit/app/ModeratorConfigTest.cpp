#include "app/ModeratorConfig.h"

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/files/DosFiles.h"
#include "support/TempDir.h"

namespace gw {
namespace {

int ErrorReading(const std::string& bytes) {
  test::TempDir dir;
  dir.Write("gatewd1.cfg", bytes);
  try {
    readModeratorConfig("Gatewd1.cfg", DosFiles());
  } catch (const DosError& e) {
    return e.number;
  }
  return 0;
}

TEST(ModeratorConfig, ReadsFourLinesWhole) {
  test::TempDir dir;
  dir.Write("gatewd1.cfg", "John Smith \r\nC:\\BBS\\GATE.LST\r\n\r\n 2 allow\r\nignored\r\n");
  const ModeratorConfig c = readModeratorConfig("Gatewd1.cfg", DosFiles());
  EXPECT_EQ(c.moderatorName, "John Smith ");
  EXPECT_EQ(c.listPath, "C:\\BBS\\GATE.LST");
  EXPECT_EQ(c.spareLine, "");
  EXPECT_EQ(c.modeText, " 2 allow");
}

// A configuration written in UTF-8 comes in code page 437 but for the
// list's path, which names the host's file as it is spelled there; an
// editor's byte-order mark goes. One already in code page 437 stays as it is.
TEST(ModeratorConfig, Utf8BecomesCodePage437) {
  test::TempDir dir;
  dir.Write("gatewd1.cfg", "Jos\xc3\xa9 M\xc3\xbcller\r\nC:\\B\xc3\x84R\\GATE.LST\r\n\r\n1\r\n");
  ModeratorConfig c = readModeratorConfig("Gatewd1.cfg", DosFiles());
  EXPECT_EQ(c.moderatorName, "Jos\x82 M\x81ller");
  EXPECT_EQ(c.listPath, "C:\\B\xc3\x84R\\GATE.LST");
  dir.Write("gatewd1.cfg", "\xef\xbb\xbfSam Sysop\r\nGATE.LST\r\n\r\n1\r\n");
  c = readModeratorConfig("Gatewd1.cfg", DosFiles());
  EXPECT_EQ(c.moderatorName, "Sam Sysop");
  dir.Write("gatewd1.cfg", "Jos\x82 M\x81ller\r\nGATE.LST\r\n\r\n1\r\n");
  c = readModeratorConfig("Gatewd1.cfg", DosFiles());
  EXPECT_EQ(c.moderatorName, "Jos\x82 M\x81ller");
}

TEST(ModeratorConfig, FailuresRaiseFileErrors) {
  EXPECT_EQ(ErrorReading("a\r\nb\r\nc\r\n1"), 0);  // the fourth line needs no line end
  EXPECT_EQ(ErrorReading("a\r\nb\r\nc\r\n"), 62);
  EXPECT_EQ(ErrorReading(""), 62);
  test::TempDir empty;
  try {
    readModeratorConfig("Gatewd1.cfg", DosFiles());
    FAIL() << "read a missing file";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 53);
  }
}

TEST(AccessMode, OneDeniesTwoAllowsAnythingElseIsError90) {
  struct {
    const char* text;
    int mode;  // 0: error 90
  } const cases[] = {
      {"1", 1}, {"1.0", 1}, {"   1", 1}, {"2", 2}, {"2 allow", 2}, {"+2", 2},
      {"0", 0}, {"3", 0},   {"1.5", 0},  {"", 0}, {"Deny", 0},    {"-1", 0},
  };
  for (const auto& c : cases) {
    ModeratorConfig config;
    config.modeText = c.text;
    try {
      EXPECT_EQ(static_cast<int>(accessMode(config)), c.mode) << c.text;
    } catch (const DosError& e) {
      EXPECT_EQ(c.mode, 0) << c.text;
      EXPECT_EQ(e.number, 90) << c.text;
    }
  }
}

TEST(Moderator, NameMatchesExactlyAndFirstNameIsUnchanged) {
  ModeratorConfig config;
  config.moderatorName = "John Smith";
  DoorSession caller;
  caller.callerName = "John Smith";
  EXPECT_TRUE(isModerator(caller, config));
  config.moderatorName = "JOHN SMITH";
  EXPECT_FALSE(isModerator(caller, config));
  config.moderatorName = "John Smith ";
  EXPECT_FALSE(isModerator(caller, config));
  EXPECT_EQ(moderatorFirstName(config), "John");
  config.moderatorName = "SYSOP";
  EXPECT_EQ(moderatorFirstName(config), "SYSOP");
}

}  // namespace
}  // namespace gw
