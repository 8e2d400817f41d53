// The command tail, the usage screen, the local try-out without a drop file
// and a run that ends before the trap is armed.
#include "RunFixture.h"
#include "app/Startup.h"
#include "platform/Text.h"

namespace gw::test {
namespace {

struct TailCase {
  const char* tail;
  size_t slash;
  const char* dropPath;
  const char* configPath;  // nullptr: no configuration part
};

TEST(CommandTail, Split) {
  const TailCase cases[] = {
      {"GATEWD1.CFG /DORINFO1.DEF", 13, "DORINFO1.DEF", "Gatewd1.Cfg"},
      {"GATEWD1.CFG /", 13, "", "Gatewd1.Cfg"},
      {"GATEWD1.CFG /C:\\BBS\\DORINFO1.DEF", 13, "C:\\BBS\\DORINFO1.DEF", "Gatewd1.Cfg"},
      {"GATEWD1.CFG/DORINFO1.DEF", 12, "DORINFO1.DEF", "Gatewd1.Cf"},  // no blank: one letter lost
      {"A.CFG /X/DOOR.SYS", 7, "X/DOOR.SYS", "A.Cfg"},
      {"X/DOOR.SYS", 2, "DOOR.SYS", ""},
      {"GATEWD1.CFG", 0, "GATEWD1.CFG", nullptr},
      {"", 0, "", nullptr},
  };
  for (const TailCase& c : cases) {
    const CommandTail split = splitCommandTail(c.tail);
    EXPECT_EQ(split.slash, c.slash) << c.tail;
    EXPECT_EQ(split.dropPath, c.dropPath) << c.tail;
    if (c.configPath) {
      EXPECT_EQ(configPathOf(c.tail, split.slash), c.configPath) << c.tail;
    }
  }
  EXPECT_THROW(configPathOf("/DOOR.SYS", 1), DosError);
}

const char* const kUsageRows[] = {
    "Gatewarden requires command line parameters;",
    "",
    "GateWd gatewd1.cfg /dorinfo1.def",
    "\\        \\           \\",
    " exe file \\           \\",
    "           config file \\",
    "                        BBS drop file",
    "",
    " Don't forget the spaces and the backslash",
    "",
};

// A tail without "/" that names a drop file: the caller on the line and
// the sysop get the usage screen, and no configuration is looked for.
TEST_F(RunTest, UsageScreenForATailWithoutSlash) {
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  const ProgramExit exit = Run("DORINFO1.DEF");
  EXPECT_EQ(exit.code, 0);

  std::string lines;
  std::vector<ScreenRow> rows;
  for (int i = 0; i < 10; ++i) {
    lines += std::string(kUsageRows[i]) + "\r\n";
    rows.push_back({3 + i, kUsageRows[i]});
  }
  EXPECT_EQ(p.serial.sent, std::string(kAnsiClear) + kAnsiClear + "\r\n\r\n" + lines + kReset);
  ExpectRows(p.console.screen, rows);
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"DORINFO1.DEF"});
  EXPECT_EQ(p.idles, 0u);
}

// An empty tail: a local session whose shut-down clears the screen, so the
// sysop gets the usage again on the terminal given back.
TEST_F(RunTest, UsageScreenForAnEmptyTail) {
  const ProgramExit exit = Run("");
  EXPECT_EQ(exit.code, 0);
  std::string text;
  for (const char* row : kUsageRows) text += std::string(row) + "\n";
  text.pop_back();
  EXPECT_EQ(exit.message, text);
  EXPECT_TRUE(DirEntries().empty());  // no file opened, none created
  EXPECT_TRUE(p.serial.calls.empty());
}

// "GATEWD1.CFG /": no drop file, so "Unknown" tries the door at the local
// keyboard.
TEST_F(RunTest, LocalTryOut) {
  Write("GATEWD1.CFG", Config("1"));
  p.onIdle = [this] {
    if (p.idles == 90) caught = p.console.screen;  // the verdict's pause has begun
  };
  EXPECT_EQ(Run("GATEWD1.CFG /").code, 0);
  EXPECT_TRUE(p.serial.calls.empty());
  EXPECT_EQ(Read("GATEWD.LST"), "");
  ASSERT_TRUE(caught);
  ExpectRows(*caught, {{9, "Unknown, please wait while I verify your access.", 1, kAttrBlue},
                       {13, "You weren't on the list Unknown, enjoy the game.", 1, kAttrGreen}});
}

// The drop file is read as the BBS spelled it on the command line: a
// capital twin planted beside the BBS's own node file (the moderator's
// name, in a node directory the caller may write) does not win; the error
// screen still names the path in capitals.
TEST_F(RunTest, DropFileAsTheBbsSpelledIt) {
  Write("GATEWD1.CFG", Config("1"));
  Write("GATEWD.LST", Record("John Doe"));
  Write("node1/dorinfo1.def", Dorinfo("JOHN", "DOE"));
  Write("node1/DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  CallerKeys({"e"});
  RunState run;
  const std::string typed = "gatewd1.cfg /node1/dorinfo1.def";
  EXPECT_EQ(RunGateWd(p, AsciiUpper(typed), run, typed).code, 1);
  EXPECT_EQ(run.caller, "John Doe");
  EXPECT_FALSE(run.moderatorMenu);

  fake::FakePlatform other;
  const std::string missing = "gatewd1.cfg /node1/nosuch.def";
  RunGateWd(other, AsciiUpper(missing), run, missing);
  EXPECT_NE(other.console.plain.find("ERROR: NODE1/NOSUCH.DEF not found"), std::string::npos);
}

// A list named in UTF-8 by a configuration in UTF-8 is that file: a listed
// caller is refused, and no other list is made beside it.
TEST_F(RunTest, ListNamedInUtf8IsTheFileOfThatName) {
  Write("GATEWD1.CFG", Config("1", "GESPERRT-\xc3\x84.LST"));
  Write("GESPERRT-\xc3\x84.LST", Record("John Doe"));
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  CallerKeys({"x"});
  EXPECT_EQ(Run("GATEWD1.CFG /DORINFO1.DEF").code, 1);
  EXPECT_FALSE(Read("GESPERRT-\x8e.LST")) << "a second list was made";
}

// The line cannot be opened: the run ends at once with 0, tells the sysop,
// and neither waits for a key nor logs anything.
TEST_F(RunTest, EndBeforeTheTrap) {
  Write("GATEWD1.CFG", Config("1"));
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  p.serial.openFails = true;
  const ProgramExit exit = Run("GATEWD1.CFG /DORINFO1.DEF");
  EXPECT_EQ(exit.code, 0);
  EXPECT_NE(exit.message, "");
  EXPECT_EQ(p.idles, 0u);
  EXPECT_FALSE(Read("Gate-Wd.ERR"));
  EXPECT_EQ(p.serial.sent, "");
}

}  // namespace
}  // namespace gw::test
