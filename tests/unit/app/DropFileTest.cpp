#include "app/DropFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fake/FakePlatform.h"
#include "platform/Dos.h"
#include "support/TempDir.h"

namespace gw {
namespace {

// The file name decides, in any case; a directory's name never does.
TEST(DropFileKind, DecidedByTheFileNameInOrder) {
  struct {
    const char* path;
    DropFileKind kind;
  } const cases[] = {
      {"DORINFO1.DEF", DropFileKind::kDorinfo},
      {"C:\\BBS\\DORINFO1.DEF", DropFileKind::kDorinfo},
      {"C:\\SF\\DORINFO1.DEF", DropFileKind::kDorinfo},
      {"TRANSFER/NODE1/DORINFO1.DEF", DropFileKind::kDorinfo},
      {"CALLINFO/DORINFO1.DEF", DropFileKind::kDorinfo},
      {"SFDORINFO.DEF", DropFileKind::kSfDoor},  // the later test wins
      {"DOOR.SYS", DropFileKind::kDoorSys},
      {"C:\\BBS\\DOOR.SYS", DropFileKind::kDoorSys},
      {"node3/door.sys", DropFileKind::kDoorSys},
      {"C:\\BBS\\XDOOR.SYS", DropFileKind::kNone},
      {"INFO.BBS", DropFileKind::kInfoBbs},
      {"/bbs/node1/INFO.BBS", DropFileKind::kInfoBbs},
      {"CALLINFO.BBS", DropFileKind::kCallInfo},
      {"NODE2\\CALLINFO.BBS", DropFileKind::kCallInfo},
      {"SFDOOR.DAT", DropFileKind::kSfDoor},
      {"CHAIN.TXT", DropFileKind::kChainTxt},
      {"PCBOARD.SYS", DropFileKind::kPcBoard},
      {"BBS\\PCBOARD.SYS", DropFileKind::kPcBoard},
      {"C:CHAIN.TXT", DropFileKind::kChainTxt},
      {"DOOR.SYS\\", DropFileKind::kNone},
      {"GATEWD1.CFG", DropFileKind::kNone},
      {"dorinfo1.def", DropFileKind::kDorinfo},
      {"DOOR32.SYS", DropFileKind::kDoor32},
      {"C:\\BBS\\NODE1\\DOOR32.SYS", DropFileKind::kDoor32},
      {"/HOME/BBS/TEMP/SF1/DOOR32.SYS", DropFileKind::kDoor32},  // not SFDOOR.DAT
      {"C:DOOR32.SYS", DropFileKind::kDoor32},
      {"C:\\BBS\\XDOOR32.SYS", DropFileKind::kNone},
      {"DOOR32.SYS\\DORINFO1.DEF", DropFileKind::kDorinfo},
  };
  for (const auto& c : cases) EXPECT_EQ(dropFileKind(c.path), c.kind) << c.path;
}

// `count` CR LF lines, "x" except where `set` says otherwise.
std::string Lines(int count, const std::map<int, std::string>& set) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    const auto it = set.find(i);
    out += (it != set.end() ? it->second : "x") + "\r\n";
  }
  return out;
}

std::string PcBoard(char graphics, const std::string& speed, const std::string& name, uint8_t minutesLow,
                    char port, size_t size = 127) {
  std::string b(size, '-');
  b[11] = graphics;
  b.replace(18, 5, (speed + "     ").substr(0, 5));
  b.replace(84, 25, (name + std::string(25, ' ')).substr(0, 25));
  b[109] = static_cast<char>(minutesLow);
  b[110] = 1;
  b[125] = port;
  return b.substr(0, size);
}

struct ReadCase {
  const char* name;
  const char* path;
  std::string bytes;
  DoorSession want;  // callerName, callerLocation, connectSpeed, commPort, graphicsMode, minutesLeft
  const char* file = nullptr;  // the host file when it differs from the path
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class DropFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DropFileRead, FillsTheSession) {
  const ReadCase& c = GetParam();
  test::TempDir dir;
  dir.Write(c.file != nullptr ? c.file : c.path, c.bytes);
  fake::FakePlatform platform;
  const DoorSession s = readDropFile(c.path, platform);
  EXPECT_EQ(s.callerName, c.want.callerName);
  EXPECT_EQ(s.callerLocation, "");
  EXPECT_EQ(s.connectSpeed, c.want.connectSpeed);
  EXPECT_EQ(s.commPort, c.want.commPort);
  EXPECT_EQ(s.graphicsMode, c.want.graphicsMode);
  EXPECT_EQ(s.minutesLeft, c.want.minutesLeft);
  EXPECT_EQ(platform.console.plain, "");
}

const std::map<int, std::string> kDorinfo = {{4, "COM2"}, {5, "2400 BAUD,N,8,1"}, {7, "JOHN"},
                                             {8, "SMITH"}, {10, "2"},            {12, " 45"}};
std::map<int, std::string> With(std::map<int, std::string> base, int line, const std::string& text) {
  base[line] = text;
  return base;
}
const std::map<int, std::string> kDoorSys = {{1, "COM1:"}, {2, "19200"}, {10, "Jane Doe"}, {19, "60"}, {20, "GR"}};
const std::map<int, std::string> kCallInfo = {{1, "AL BUNDY"}, {2, "4"},        {5, "50"},
                                              {6, "COLOR"},    {28, "REMOTE"}, {29, "COM3"}};
const std::map<int, std::string> kDoor32 = {{1, "2"},  {2, "7"},         {3, "38400"}, {4, "Test BBS"},
                                            {5, "12"}, {6, "Jane Doe"}, {7, "JD"},     {8, "20"},
                                            {9, "45"}, {10, "1"},       {11, "3"}};
const std::map<int, std::string> kChain = {{3, "Wes Tern"}, {14, "1"}, {16, "600"}, {20, "14400"}, {21, "1"}};

INSTANTIATE_TEST_SUITE_P(
    Kinds, DropFileRead,
    ::testing::Values(
        ReadCase{"Dorinfo", "DORINFO1.DEF", Lines(12, kDorinfo), {"JOHN SMITH", "", "2400 BAUD,N,8,1", "2", "1", " 45"}},
        ReadCase{"DorinfoInAFolder", "BBS\\DORINFO1.DEF", Lines(13, kDorinfo),
                 {"JOHN SMITH", "", "2400 BAUD,N,8,1", "2", "1", " 45"}, "bbs/dorinfo1.def"},
        ReadCase{"DorinfoPlain", "DORINFO1.DEF", Lines(12, With(kDorinfo, 10, "0")),
                 {"JOHN SMITH", "", "2400 BAUD,N,8,1", "2", "0", " 45"}},
        ReadCase{"DorinfoNoGraphicsLine", "DORINFO1.DEF", Lines(12, With(kDorinfo, 10, "")),
                 {"JOHN SMITH", "", "2400 BAUD,N,8,1", "2", "", " 45"}},
        ReadCase{"DorinfoLfLines", "DORINFO1.DEF", "a\nb\nc\nCOM1\n300\nx\nAL\nBO\nx\n1\nx\n9\n",
                 {"AL BO", "", "300", "1", "1", "9"}},
        ReadCase{"DoorSys", "DOOR.SYS", Lines(20, kDoorSys), {"Jane Doe", "", "19200 Baud", "1", "1", "60"}},
        // Where a multi-node BBS writes it, each node its own.
        ReadCase{"DoorSysInANodeFolder", "node3/DOOR.SYS", Lines(20, kDoorSys),
                 {"Jane Doe", "", "19200 Baud", "1", "1", "60"}},
        ReadCase{"InfoBbsInANodeFolder", "BBS/NODE1/INFO.BBS", Lines(9, {{1, "Pat Doe"}, {2, "2400"}, {3, "1"}, {5, "FALSE"}, {7, "30"}, {8, "TRUE"}}),
                 {"Pat Doe", "", "2400", "1", "1", "30"}, "bbs/node1/INFO.BBS"},
        ReadCase{"DorinfoUnderSf", "SF/DORINFO1.DEF", Lines(12, kDorinfo),
                 {"JOHN SMITH", "", "2400 BAUD,N,8,1", "2", "1", " 45"}},
        ReadCase{"DoorSysNoGr", "DOOR.SYS", Lines(20, With(kDoorSys, 20, "NG")),
                 {"Jane Doe", "", "19200 Baud", "1", "", "60"}},
        ReadCase{"DoorSysSmallGr", "DOOR.SYS", Lines(20, With(kDoorSys, 20, "gr")),
                 {"Jane Doe", "", "19200 Baud", "1", "", "60"}},
        ReadCase{"DoorSysCom0", "DOOR.SYS", Lines(20, With(kDoorSys, 1, "COM0:")),
                 {"Jane Doe", "", "19200 Baud", "0", "1", "60"}},
        ReadCase{"InfoBbs", "INFO.BBS", Lines(9, {{1, "Pat Doe"}, {2, "2400"}, {3, "1"}, {5, "FALSE"}, {7, "30"}, {8, "TRUE"}}),
                 {"Pat Doe", "", "2400", "1", "1", "30"}},
        ReadCase{"InfoBbsLocal", "INFO.BBS", Lines(9, {{1, "Pat Doe"}, {2, "2400"}, {3, "1"}, {5, "TRUE"}, {7, "30"}, {8, "no"}}),
                 {"Pat Doe", "", "2400", "0", "", "30"}},
        ReadCase{"CallInfo", "CALLINFO.BBS", Lines(29, kCallInfo), {"AL BUNDY", "", "2400 Baud", "3", "1", "50"}},
        ReadCase{"CallInfoSpeedNumber", "CALLINFO.BBS", Lines(29, With(kCallInfo, 2, " 19200")),
                 {"AL BUNDY", "", "19200", "3", "1", "50"}},
        ReadCase{"CallInfoHighSpeed", "CALLINFO.BBS", Lines(29, With(kCallInfo, 2, "38400")),
                 {"AL BUNDY", "", "38400", "3", "1", "50"}},
        ReadCase{"CallInfoRounded", "CALLINFO.BBS", Lines(29, With(kCallInfo, 2, "1.4 code")),
                 {"AL BUNDY", "", "300 Baud", "3", "1", "50"}},
        ReadCase{"CallInfoLocalMono", "CALLINFO.BBS",
                 Lines(29, With(With(kCallInfo, 28, "LOCAL"), 6, "MONO")), {"AL BUNDY", "", "2400 Baud", "0", "", "50"}},
        ReadCase{"SfDoor", "SFDOOR.DAT", Lines(11, {{2, "Sue Fire"}, {5, "9600"}, {6, "2"}, {7, "25"}, {10, "TRUE"}}),
                 {"Sue Fire", "", "9600 Baud", "2", "1", "25"}},
        ReadCase{"ChainTxt", "CHAIN.TXT", Lines(30, kChain), {"Wes Tern", "", "14400", "1", "1", " 10"}},
        ReadCase{"ChainTxtUnderAMinute", "CHAIN.TXT", Lines(30, With(kChain, 16, "59")),
                 {"Wes Tern", "", "14400", "1", "1", " 0"}},
        ReadCase{"ChainTxtFraction", "CHAIN.TXT", Lines(30, With(kChain, 16, " 119.6")),
                 {"Wes Tern", "", "14400", "1", "1", " 2"}},
        ReadCase{"ChainTxtNegative", "CHAIN.TXT", Lines(30, With(kChain, 16, "-120")),
                 {"Wes Tern", "", "14400", "1", "1", "-2"}},
        ReadCase{"Door32Telnet", "DOOR32.SYS", Lines(11, kDoor32), {"Jane Doe", "", "38400 Baud", "1", "1", "45"}},
        ReadCase{"Door32InAFolder", "BBS\\NODE3\\DOOR32.SYS", Lines(11, kDoor32),
                 {"Jane Doe", "", "38400 Baud", "1", "1", "45"}, "bbs/node3/door32.sys"},
        // A host writing UTF-8: the name in code page 437; a stray code
        // page 437 byte keeps the whole file as written.
        ReadCase{"Door32Utf8Name", "DOOR32.SYS", Lines(11, With(kDoor32, 6, "Jos\xc3\xa9 M\xc3\xbcller")),
                 {"Jos\x82 M\x81ller", "", "38400 Baud", "1", "1", "45"}},
        ReadCase{"DorinfoUtf8Name", "DORINFO1.DEF", Lines(12, With(With(kDorinfo, 7, "Jos\xc3\xa9"), 8, "M\xc3\xbcller")),
                 {"Jos\x82 M\x81ller", "", "2400 BAUD,N,8,1", "2", "1", " 45"}},
        ReadCase{"DorinfoCp437Name", "DORINFO1.DEF", Lines(12, With(With(kDorinfo, 7, "Jos\xc3\xa9"), 8, "M\x81ller")),
                 {"Jos\xc3\xa9 M\x81ller", "", "2400 BAUD,N,8,1", "2", "1", " 45"}},
        ReadCase{"Door32Serial", "DOOR32.SYS", Lines(11, With(kDoor32, 1, "1")),
                 {"Jane Doe", "", "38400 Baud", "1", "1", "45"}},
        ReadCase{"Door32Local", "DOOR32.SYS", Lines(11, With(With(kDoor32, 1, "0"), 2, "")),
                 {"Jane Doe", "", "38400 Baud", "0", "1", "45"}},
        ReadCase{"Door32HandleWhenNoRealName", "DOOR32.SYS", Lines(11, With(kDoor32, 6, "")),
                 {"JD", "", "38400 Baud", "1", "1", "45"}},
        ReadCase{"Door32Ascii", "DOOR32.SYS", Lines(11, With(kDoor32, 10, "0")),
                 {"Jane Doe", "", "38400 Baud", "1", "0", "45"}},
        ReadCase{"Door32Avatar", "DOOR32.SYS", Lines(11, With(kDoor32, 10, "2")),
                 {"Jane Doe", "", "38400 Baud", "1", "2", "45"}},
        ReadCase{"Door32Rip", "DOOR32.SYS", Lines(11, With(kDoor32, 10, "3")),
                 {"Jane Doe", "", "38400 Baud", "1", "1", "45"}},
        ReadCase{"Door32Maximum", "DOOR32.SYS", Lines(11, With(kDoor32, 10, "4")),
                 {"Jane Doe", "", "38400 Baud", "1", "1", "45"}},
        ReadCase{"PcBoard", "PCBOARD.SYS", PcBoard('Y', "2400", "PETE BOARD", 0x2C, '1'),
                 {"PETE BOARD", "", "2400", "1", "1", "44"}},
        ReadCase{"PcBoardLonger", "PCBOARD.SYS", PcBoard('N', "14400", "P B", 200, '0', 200),
                 {"P B", "", "14400", "0", "", "200"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  const char* path;      // the drop-file path as start-up passes it
  const char* file;      // the file written, nullptr for none
  std::string bytes;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class DropFileError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DropFileError, ShowsTheScreenAndEndsWithZero) {
  const ErrorCase& c = GetParam();
  test::TempDir dir;
  if (c.file != nullptr) dir.Write(c.file, c.bytes);
  fake::FakePlatform platform;
  try {
    readDropFile(c.path, platform);
    FAIL() << "readDropFile returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_NE(platform.console.plain.find(std::string("\r\nERROR: ") + c.path +
                                        " not found or BBS type not recognized\r\n"),
            std::string::npos)
      << platform.console.plain;
  EXPECT_TRUE(platform.console.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DropFileError,
    ::testing::Values(ErrorCase{"Missing", "DORINFO1.DEF", nullptr, ""},
                      ErrorCase{"UnknownKind", "GATEWD1.CFG", "gatewd1.cfg", Lines(4, {})},
                      ErrorCase{"ShortDorinfo", "DORINFO1.DEF", "DORINFO1.DEF", Lines(11, kDorinfo)},
                      ErrorCase{"ShortPcBoard", "PCBOARD.SYS", "PCBOARD.SYS", PcBoard('Y', "2400", "X", 1, '1', 126)},
                      ErrorCase{"CallInfoSpeedOutOfRange", "CALLINFO.BBS", "CALLINFO.BBS",
                                Lines(29, With(kCallInfo, 2, "99999999999"))},
                      ErrorCase{"ADirectory", "CHAIN.TXT", "CHAIN.TXT/inside", ""},
                      ErrorCase{"ShortDoor32", "DOOR32.SYS", "DOOR32.SYS", Lines(10, kDoor32)},
                      ErrorCase{"Door32CommType", "DOOR32.SYS", "DOOR32.SYS", Lines(11, With(kDoor32, 1, "3"))},
                      ErrorCase{"Door32Handle", "DOOR32.SYS", "DOOR32.SYS", Lines(11, With(kDoor32, 2, "x7"))},
                      ErrorCase{"Door32NoHandle", "DOOR32.SYS", "DOOR32.SYS", Lines(11, With(kDoor32, 2, ""))},
                      ErrorCase{"Door32Emulation", "DOOR32.SYS", "DOOR32.SYS", Lines(11, With(kDoor32, 10, "5"))}),
    [](const auto& info) { return std::string(info.param.name); });

// The drop file as the BBS spelled it, then in capitals, then in any case:
// a twin in other letters planted beside it never wins.
TEST(DropFileName, AsSpelledThenCapitalsThenAnyCase) {
  test::TempDir dir;
  dir.Write("bbs/door32.sys", "the BBS's");
  dir.Write("bbs/DOOR32.SYS", "planted");
  dir.Write("BBS/DOOR32.SYS", "capitals");
  dir.Write("node2/Door.Sys", "mixed");
  const DosFiles files;
  struct {
    const char* typed;
    const char* name;
  } const cases[] = {
      {"bbs/door32.sys", "bbs/door32.sys"},
      {"bbs/DOOR32.SYS", "bbs/DOOR32.SYS"},
      {"Bbs/Door32.sys", "BBS/DOOR32.SYS"},
      {"NODE2/door.sys", "NODE2/door.sys"},  // found whatever the case
      {"missing/x.def", "missing/x.def"},
  };
  for (const auto& c : cases) EXPECT_EQ(dropFileName(c.typed, files), c.name) << c.typed;
  fake::FakePlatform platform;
  dir.Write("bbs/door32.sys", Lines(11, kDoor32));
  dir.Write("bbs/DOOR32.SYS", Lines(11, With(kDoor32, 6, "Sam Sysop")));
  EXPECT_EQ(readDropFile(dropFileName("bbs/door32.sys", files), platform).callerName, "Jane Doe");
}

// A host path longer than DOS allowed is still the BBS's drop file: it is
// read, not taken for a missing one (the error screen, and 0 in deny mode).
TEST(DropFileName, ALongHostPathIsRead) {
  test::TempDir dir;
  const std::string path = dir.Path() + "/" + std::string(50, 'n') + "/node1/door32.sys";
  dir.Write(path.substr(dir.Path().size() + 1), Lines(11, kDoor32));
  ASSERT_GT(path.size(), 64u);
  fake::FakePlatform platform;
  EXPECT_EQ(readDropFile(path, platform).callerName, "Jane Doe");
  const std::optional<Door32Line> line = readDoor32Line(path, DosFiles());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->handle, 7);
}

TEST(Door32Line, TheHandleAndHowToUseIt) {
  test::TempDir dir;
  dir.Write("DOOR32.SYS", Lines(11, kDoor32));
  dir.Write("bbs/door32.sys", Lines(11, With(With(kDoor32, 1, " 1 "), 2, " 12")));
  dir.Write("LOCAL/DOOR32.SYS", Lines(11, With(kDoor32, 1, "0")));
  dir.Write("STDIO/DOOR32.SYS", Lines(11, With(kDoor32, 2, " -1")));
  dir.Write("BAD/DOOR32.SYS", Lines(11, With(kDoor32, 2, "-x1")));
  dir.Write("DOOR.SYS", Lines(20, kDoorSys));
  const DosFiles files;
  const std::optional<Door32Line> telnet = readDoor32Line("DOOR32.SYS", files);
  ASSERT_TRUE(telnet);
  EXPECT_EQ(telnet->commType, 2);
  EXPECT_EQ(telnet->handle, 7);
  const std::optional<Door32Line> serial = readDoor32Line("BBS\\DOOR32.SYS", files);
  ASSERT_TRUE(serial);
  EXPECT_EQ(serial->commType, 1);
  EXPECT_EQ(serial->handle, 12);
  const std::optional<Door32Line> local = readDoor32Line("LOCAL\\DOOR32.SYS", files);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->commType, 0);
  const std::optional<Door32Line> stdio = readDoor32Line("STDIO\\DOOR32.SYS", files);
  ASSERT_TRUE(stdio);  // as hosts write it: the connection on standard input and output
  EXPECT_EQ(stdio->handle, -1);
  EXPECT_FALSE(readDoor32Line("BAD\\DOOR32.SYS", files));
  EXPECT_FALSE(readDoor32Line("DOOR.SYS", files));
  EXPECT_FALSE(readDoor32Line("MISSING\\DOOR32.SYS", files));
}

TEST(Door32Node, ComesWithTheSession) {
  test::TempDir dir;
  dir.Write("DOOR32.SYS", Lines(11, kDoor32));
  dir.Write("DOOR.SYS", Lines(20, kDoorSys));
  fake::FakePlatform platform;
  std::string node = "unset";
  readDropFile("DOOR32.SYS", platform, &node);
  EXPECT_EQ(node, "3");
  node = "unset";
  readDropFile("DOOR.SYS", platform, &node);
  EXPECT_EQ(node, "unset");
}

TEST(DropFileErrorScreen, ListsTheKnownFiles) {
  fake::FakePlatform platform;
  EXPECT_THROW(dropFileError("X.DEF", platform), ProgramExit);
  EXPECT_EQ(platform.console.plain,
            "\x1b[2J\x1b[H"
            "\r\n"
            "ERROR: X.DEF not found or BBS type not recognized\r\n"
            "\r\n"
            "Acceptable  `bbs drop files' are:\r\n"
            "\r\n"
            "PcBoard V14   (PCBOARD.DAT)\r\n"
            "WWIV BBS SYSTEM   (CHAIN.TXT)\r\n"
            "For Spitfire   (SFDOOR.DAT)\r\n"
            "For WildCat BBS, Genesis, Force!   (CALLINFO.BBS)\r\n"
            "Door type for Phoenix BBS   (INFO.BBS)\r\n"
            "Door type for Telegard, Force!, New PcBoard, Gap   (DOOR.SYS)\r\n"
            "QuickBBS, Remote Access, SuperBBS, RBBS  (DORINFO#.DEF)  Where # = 1,2,3..\r\n"
            "Door type for BBSes that hand down a socket   (DOOR32.SYS)\r\n");
}

}  // namespace
}  // namespace gw
