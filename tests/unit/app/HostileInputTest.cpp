// Hostile drop files and configurations: files with no lines, a line short,
// a 64 KiB line, lone CRs, NUL bytes, numbers out of range and escape codes.
// Each has one defined outcome at its reader, and the whole door run on it
// ends with a return code; nothing crashes, hangs or waits for a key that
// never comes.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/DropFile.h"
#include "app/GateWd.h"
#include "app/ModeratorConfig.h"
#include "fake/FakePlatform.h"
#include "platform/Dos.h"
#include "platform/Text.h"
#include "support/TempDir.h"

namespace gw {
namespace {

using namespace std::string_literals;

// A well-formed file of each text kind for the caller John Doe on COM1 with
// 60 minutes left; rows change single lines of it.
using LineSet = std::map<int, std::string>;
struct TextKind {
  const char* file;
  int lines;
  LineSet set;  // the lines that carry values; the others read "x"
};
const TextKind kDorinfo{"DORINFO1.DEF", 12, {{4, "COM1"}, {5, "2400 BAUD"}, {7, "JOHN"}, {8, "DOE"}, {10, "1"}, {12, "60"}}};
const TextKind kDoorSys{"DOOR.SYS", 20, {{1, "COM1:"}, {2, "2400"}, {10, "JOHN DOE"}, {19, "60"}, {20, "GR"}}};
const TextKind kInfoBbs{"INFO.BBS", 9, {{1, "JOHN DOE"}, {2, "2400"}, {3, "1"}, {5, "FALSE"}, {7, "60"}, {8, "TRUE"}}};
const TextKind kCallInfo{"CALLINFO.BBS", 29, {{1, "JOHN DOE"}, {2, "4"}, {5, "60"}, {6, "COLOR"}, {28, "REMOTE"}, {29, "COM1"}}};
const TextKind kSfDoor{"SFDOOR.DAT", 11, {{2, "JOHN DOE"}, {5, "2400"}, {6, "1"}, {7, "60"}, {10, "TRUE"}}};
const TextKind kChainTxt{"CHAIN.TXT", 30, {{3, "JOHN DOE"}, {14, "1"}, {16, "3600"}, {20, "2400"}, {21, "1"}}};

// The kind's file with `changes` applied, `count` lines of it (all by
// default), each ended by `end`.
std::string Text(const TextKind& kind, const LineSet& changes = {}, int count = 0, const std::string& end = "\r\n") {
  std::string out;
  for (int i = 1; i <= (count > 0 ? count : kind.lines); ++i) {
    std::string line = "x";
    if (kind.set.count(i)) line = kind.set.at(i);
    if (changes.count(i)) line = changes.at(i);
    out += line + end;
  }
  return out;
}

// The first 127 bytes of a PCBOARD.SYS: graphics, speed, name, minutes, port.
std::string PcBoard(const std::string& name = "JOHN DOE", char port = '1', uint8_t minutes = 60, size_t size = 127) {
  std::string b(127, ' ');
  b[11] = 'Y';
  b.replace(18, 5, "2400 ");
  b.replace(84, 25, (name + std::string(25, ' ')).substr(0, 25));
  b[109] = static_cast<char>(minutes);
  b[125] = port;
  return b.substr(0, size);
}

const std::string k64KiB(64 * 1024, 'A');
const std::string kKept = k64KiB.substr(0, 32767);  // what a text line keeps of it
const std::string kHugeNumber = "1" + std::string(400, '0');  // beyond any double

// What a row's reader gives.
enum class Outcome {
  kErrorScreen,  // drop file: the drop-file error screen and ProgramExit{0}
  kSession,      // drop file: a session with `fields`
  kConfig,       // configuration: `fields` as its four lines, then `mode`
  kDosError,     // configuration: DosError `error` from reading it
};

struct HostileCase {
  const char* name;
  const char* file;  // written under this name and read by its reader
  std::string bytes;
  Outcome outcome;
  // kSession: callerName, connectSpeed, commPort, graphicsMode, minutesLeft;
  // kConfig: the four lines.
  std::vector<std::string> fields = {};
  int mode = 0;   // kConfig: 1 deny, 2 allow, 0 error 90
  int error = 0;  // kDosError
};
void PrintTo(Outcome o, std::ostream* os) {
  constexpr const char* kNames[] = {"the error screen", "a session", "a configuration", "a DosError"};
  *os << kNames[static_cast<int>(o)];
}
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

bool IsConfig(const HostileCase& c) { return c.outcome == Outcome::kConfig || c.outcome == Outcome::kDosError; }

// The reader's outcome, as the row states it.
void CheckReader(const HostileCase& c) {
  fake::FakePlatform platform;
  const DosFiles files;
  if (!IsConfig(c)) {
    try {
      const DoorSession s = readDropFile(c.file, platform);
      ASSERT_EQ(c.outcome, Outcome::kSession) << "read a session";
      EXPECT_EQ((std::vector<std::string>{s.callerName, s.connectSpeed, s.commPort, s.graphicsMode, s.minutesLeft}),
                c.fields);
      EXPECT_EQ(s.callerLocation, "");
    } catch (const ProgramExit& exit) {
      ASSERT_EQ(c.outcome, Outcome::kErrorScreen) << "showed the error screen";
      EXPECT_EQ(exit.code, 0);
      EXPECT_NE(platform.console.plain.find(std::string("ERROR: ") + c.file + " not found or BBS type not recognized"),
                std::string::npos);
    }
    EXPECT_EQ(platform.idles, 0u);  // nothing waited
    return;
  }
  ModeratorConfig config;
  try {
    config = readModeratorConfig(c.file, files);
  } catch (const DosError& e) {
    ASSERT_EQ(c.outcome, Outcome::kDosError) << "raised " << e.number;
    EXPECT_EQ(e.number, c.error);
    return;
  }
  ASSERT_EQ(c.outcome, Outcome::kConfig) << "read the file";
  EXPECT_EQ((std::vector<std::string>{config.moderatorName, config.listPath, config.spareLine, config.modeText}),
            c.fields);
  try {
    EXPECT_EQ(static_cast<int>(accessMode(config)), c.mode);
  } catch (const DosError& e) {
    EXPECT_EQ(c.mode, 0);
    EXPECT_EQ(e.number, 90);
  }
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, ReaderHasItsOutcomeAndTheRunEnds) {
  const HostileCase& c = GetParam();
  test::TempDir dir;
  dir.Write(c.file, c.bytes);
  CheckReader(c);

  // The whole door on it: deny mode and an empty list for a drop-file row,
  // a plain caller for a configuration row. Only allow mode and a caller
  // out of time from the start give 1.
  if (!IsConfig(c)) dir.Write("GATEWD1.CFG", "Sam Sysop\r\nGATEWD.LST\r\nspare\r\n1\r\n");
  if (IsConfig(c)) dir.Write(kDorinfo.file, Text(kDorinfo));
  fake::FakePlatform p;
  p.idleLimit = 100'000;  // far beyond any pause or timeout of a call
  const std::string tail = std::string(IsConfig(c) ? c.file : "GATEWD1.CFG") + " /" +
                           (IsConfig(c) ? kDorinfo.file : c.file);
  const bool outOfTime = c.outcome == Outcome::kSession && c.fields[4].starts_with("-");
  EXPECT_EQ(RunGateWd(p, tail).code, (c.outcome == Outcome::kConfig && c.mode == 2) || outOfTime ? 1 : 0);
}

// A caller's name goes out as it stands: its escape codes reach the caller's
// own terminal and the local emulator, which obeys them inside the text
// window (here an ANSI and an AVATAR cursor move and a colour), while the
// status line holds the raw bytes as characters.
TEST(HostileName, EscapeCodesActInTheWindowAndStandAsBytesOnTheStatusLine) {
  test::TempDir dir;
  dir.Write("GATEWD1.CFG", "Sam Sysop\r\nGATEWD.LST\r\nspare\r\n1\r\n");
  dir.Write(kDorinfo.file, Text(kDorinfo, {{7, "\x1b[1;1fX\x16\x08\x05\x05Y\x1b[31mEVIL"}}));
  struct Watched : fake::FakePlatform {
    std::optional<VideoSurface> greeted;  // the screen at the pause after the greeting
    void Idle() override {
      if (!greeted && serial.sent.find("verify your access.") != std::string::npos) greeted = console.screen;
      FakePlatform::Idle();
    }
  } p;
  EXPECT_EQ(RunGateWd(p, "GATEWD1.CFG /DORINFO1.DEF").code, 0);

  const std::string name = "\x1b[1;1fx\x16\x08\x05\x05y\x1b[31mevil";  // in proper case
  EXPECT_NE(p.serial.sent.find("\x1b[34m" + name + ", please wait while I verify your access.\r\n"),
            std::string::npos);
  ASSERT_TRUE(p.greeted);
  auto row = [&](int r) { return std::string(TrimTrailingBlanks(p.greeted->RowText(r))); };
  EXPECT_EQ(row(1), "x");
  EXPECT_EQ(row(5), "indiyevil, please wait while I verify your access.");
  EXPECT_EQ(p.greeted->At(5, 6).attr, 4);  // red
  EXPECT_EQ(row(25).substr(1, name.size() + 4), name + " Doe");
}

std::vector<HostileCase> Cases() {
  const std::vector<std::string> john = {"JOHN DOE", "2400 Baud", "1", "1", "60"};
  std::vector<HostileCase> cases = {
      // Lone CRs end lines as CR LF does.
      {"DorinfoCrOnly", kDorinfo.file, Text(kDorinfo, {}, 0, "\r"), Outcome::kSession,
       {"JOHN DOE", "2400 BAUD", "1", "1", "60"}},
      {"DoorSysCrOnly", kDoorSys.file, Text(kDoorSys, {}, 0, "\r"), Outcome::kSession, john},
      // A CR LF split across the reader's 4096-byte refills, and a lone CR
      // at the end of one.
      {"DorinfoCrLfAcrossARefill", kDorinfo.file, Text(kDorinfo, {{1, std::string(4095, 'B')}}), Outcome::kSession,
       {"JOHN DOE", "2400 BAUD", "1", "1", "60"}},
      {"DorinfoCrAtTheEndOfARefill", kDorinfo.file, Text(kDorinfo, {{1, std::string(4095, 'B')}}, 0, "\r"),
       Outcome::kSession, {"JOHN DOE", "2400 BAUD", "1", "1", "60"}},
      // A 64 KiB line keeps its first 32,767 bytes, wherever it stands.
      {"DoorSys64KiBName", kDoorSys.file, Text(kDoorSys, {{10, k64KiB}}), Outcome::kSession,
       {kKept, "2400 Baud", "1", "1", "60"}},
      {"InfoBbs64KiBSpeed", kInfoBbs.file, Text(kInfoBbs, {{2, k64KiB}}), Outcome::kSession,
       {"JOHN DOE", kKept, "1", "1", "60"}},
      {"PcBoard64KiBFile", "PCBOARD.SYS", PcBoard() + k64KiB, Outcome::kSession, {"JOHN DOE", "2400", "1", "1", "60"}},
      // NUL bytes are text like any other byte.
      {"SfDoorNulInName", kSfDoor.file, Text(kSfDoor, {{2, "JO\0HN"s}}), Outcome::kSession,
       {"JO\0HN"s, "2400 Baud", "1", "1", "60"}},
      {"PcBoardNulPortAndName", "PCBOARD.SYS", PcBoard("\0\0X"s, '\0'), Outcome::kSession,
       {"\0\0X"s, "2400", "\0"s, "1", "60"}},
      // Numbers: the readers that take a number refuse one they cannot hold.
      {"CallInfoNegativeSpeed", kCallInfo.file, Text(kCallInfo, {{2, "-99999"}}), Outcome::kSession,
       {"JOHN DOE", "-99999", "1", "1", "60"}},
      {"CallInfoHugeSpeed", kCallInfo.file, Text(kCallInfo, {{2, kHugeNumber}}), Outcome::kErrorScreen},
      {"ChainNegativeSeconds", kChainTxt.file, Text(kChainTxt, {{16, "-600"}}), Outcome::kSession,
       {"JOHN DOE", "2400", "1", "1", "-10"}},
      {"Chain64KiBOfDigits", kChainTxt.file, Text(kChainTxt, {{16, std::string(64 * 1024, '9')}}),
       Outcome::kErrorScreen},
      {"DorinfoHugeMinutes", kDorinfo.file, Text(kDorinfo, {{12, "4294967297"}}), Outcome::kSession,
       {"JOHN DOE", "2400 BAUD", "1", "1", "4294967297"}},
      {"PcBoardMostMinutes", "PCBOARD.SYS", PcBoard("JOHN DOE", '1', 255), Outcome::kSession,
       {"JOHN DOE", "2400", "1", "1", "255"}},
      // Escape codes in the name reach the session unchanged.
      {"InfoBbsEscapesInName", kInfoBbs.file, Text(kInfoBbs, {{1, "\x1b[2J\x1b[31mJOHN\x16\x01\x1f"}}),
       Outcome::kSession, {"\x1b[2J\x1b[31mJOHN\x16\x01\x1f", "2400", "1", "1", "60"}},

      // Configurations.
      {"ConfigNoLines", "GATEWD1.CFG", "", Outcome::kDosError, {}, 0, 62},
      {"ConfigOneLineShort", "GATEWD1.CFG", "Sam Sysop\r\nGATEWD.LST\r\nspare\r\n", Outcome::kDosError, {}, 0, 62},
      {"ConfigCrOnly", "GATEWD1.CFG", "Sam Sysop\rGATEWD.LST\rspare\r2\r", Outcome::kConfig,
       {"Sam Sysop", "GATEWD.LST", "spare", "2"}, 2},
      {"Config64KiBName", "GATEWD1.CFG", k64KiB + "\r\nGATEWD.LST\r\n\r\n1\r\n", Outcome::kConfig,
       {kKept, "GATEWD.LST", "", "1"}, 1},
      {"ConfigNulInMode", "GATEWD1.CFG", "Sam Sysop\r\nGATEWD.LST\r\n\0\r\n1\0\0\r\n"s,
       Outcome::kConfig, {"Sam Sysop", "GATEWD.LST", "\0"s, "1\0\0"s}, 1},
      {"ConfigHugeMode", "GATEWD1.CFG", "Sam Sysop\r\nGATEWD.LST\r\n\r\n" + kHugeNumber + "\r\n", Outcome::kConfig,
       {"Sam Sysop", "GATEWD.LST", "", kHugeNumber}, 0},
      {"ConfigModeOverflowsLong", "GATEWD1.CFG", "Sam Sysop\r\nGATEWD.LST\r\n\r\n4294967297\r\n", Outcome::kConfig,
       {"Sam Sysop", "GATEWD.LST", "", "4294967297"}, 0},
      {"ConfigEscapesInName", "GATEWD1.CFG", "\x1b[5m\x0cSam\r\nGATEWD.LST\r\n\r\n1\r\n", Outcome::kConfig,
       {"\x1b[5m\x0cSam", "GATEWD.LST", "", "1"}, 1},
  };
  // Every kind with no lines at all and with one line (or byte) short.
  for (const TextKind* kind : {&kDorinfo, &kDoorSys, &kInfoBbs, &kCallInfo, &kSfDoor, &kChainTxt}) {
    cases.push_back({"", kind->file, "", Outcome::kErrorScreen});
    cases.push_back({"", kind->file, Text(*kind, {}, kind->lines - 1), Outcome::kErrorScreen});
  }
  cases.push_back({"", "PCBOARD.SYS", "", Outcome::kErrorScreen});
  cases.push_back({"", "PCBOARD.SYS", PcBoard("JOHN DOE", '1', 60, 126), Outcome::kErrorScreen});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<HostileCase>& info) {
  if (*info.param.name != '\0') return info.param.name;
  std::string file;
  for (const char ch : std::string(info.param.file)) if (std::isalnum(static_cast<unsigned char>(ch))) file += ch;
  return file + (info.param.bytes.empty() ? "NoLines" : "OneLineShort");
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace gw
