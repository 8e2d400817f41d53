// The greeting and the four verdicts, byte for byte as the caller gets them
// and cell for cell as the sysop sees them, with the pauses between.
#include "RunFixture.h"

namespace gw::test {
namespace {

std::string Greeting(bool ansi) {
  auto c = [ansi](const char* code) { return ansi ? std::string(code) : std::string(); };
  const std::string clear = ansi ? kAnsiClear : "\f";
  return clear + clear + "\r\n\r\n" + c(kGreen) +
         "The purpose of this door is to provide the ability of a door\r\n"
         "moderator (in this case it is Sam Sysop) to lock out \r\n"
         "individuals from using a particular door.\r\n"
         " \r\n" +
         c(kRed) + "Gatewarden: " + c(kWhite) + "Sam Sysop\r\n" + " \r\n" + c(kBlue) +
         "John, please wait while I verify your access.\r\n"
         " \r\n";
}

std::vector<ScreenRow> GreetingRows(bool ansi) {
  // A plain-text caller's form feed leaves the local text cyan.
  auto a = [ansi](uint8_t attr) { return ansi ? attr : kAttrCyan; };
  return {{3, "The purpose of this door is to provide the ability of a door", 1, a(kAttrGreen)},
          {4, "moderator (in this case it is Sam Sysop) to lock out ", 1, a(kAttrGreen)},
          {5, "individuals from using a particular door.", 1, a(kAttrGreen)},
          {6, " ", 1, a(kAttrGreen)},
          {7, "Gatewarden: Sam Sysop", 1, a(kAttrRed)},
          {7, "Gatewarden: Sam Sysop", 13, a(kAttrWhite)},
          {9, "John, please wait while I verify your access.", 1, a(kAttrBlue)}};
}

const std::string kRefusalEnd =
    "Then, feel free to leave a message in the main board to the\r\n"
    "moderator of this door, who is Sam Sysop.\r\n"
    " \r\n"
    "Press a key to continue\r\n";
const std::string kBells = "\a\a\a\a\a";
const std::string kAllowRefusal =
    kBells + " \r\n" + kWhite + "Sorry " + kRed + "John" + kWhite +
    ", you may NOT access this door. \r\n \r\n" + kRed +
    "If you feel this action is mistaken or you wish to discuss it.\r\n" + kRefusalEnd;

struct VerdictCase {
  const char* name;
  const char* graphics;  // line 10 of the drop file
  const char* mode;
  std::optional<std::string> list;  // nullopt: no list file
  std::string verdict;              // the bytes after the greeting, before the closing lines
  int code;
  uint64_t idles;                   // every tick the run waited
  std::string catchAfter;           // where the screen is caught; empty: not at all
  std::vector<ScreenRow> rows;
};

class Verdict : public RunTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdict, ScreensCodeAndPauses) {
  const VerdictCase& c = GetParam();
  const bool ansi = std::string(c.graphics) != "0";
  Write("GATEWD1.CFG", Config(c.mode));
  if (c.list) Write("GATEWD.LST", *c.list);
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE", {.graphics = c.graphics}));
  p.process.replaceError = 0;  // GATEEXIT starts
  CallerKeys({"x"});           // the refused caller's key, at idle 400
  if (!c.catchAfter.empty()) CatchScreenAfter(c.catchAfter);

  const ProgramExit exit = Run("GATEWD1.CFG /DORINFO1.DEF");

  EXPECT_EQ(exit.code, c.code);
  const bool refused = c.code == 1;
  const std::string shutdown = !refused && ansi ? kReset : "";
  EXPECT_EQ(p.serial.sent, Greeting(ansi) + c.verdict + Lines(53 + 30) + shutdown);
  EXPECT_EQ(p.process.calls,
            refused ? std::vector<std::string>{"ReplaceWith GATEEXIT.EXE"} : std::vector<std::string>{});
  EXPECT_EQ(p.idles, c.idles);
  EXPECT_EQ(Read("GATEWD.LST"), c.list.value_or(""));  // a missing list is left behind empty
  if (!c.catchAfter.empty()) {
    ASSERT_TRUE(caught);
    std::vector<ScreenRow> rows = GreetingRows(ansi);
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    ExpectRows(*caught, rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Verdict,
    ::testing::Values(
        VerdictCase{"DenyNotListed", "1", "1", Record("Someone Else"),
                    std::string("\r\n\r\n") + kGreen + "You weren't on the list John, enjoy the game.\r\n",
                    0, 90 + 36 + 72, "enjoy the game.\r\n",
                    {{11, ""}, {13, "You weren't on the list John, enjoy the game.", 1, kAttrGreen}}},
        // Both sides are compared in proper case, and only trailing blanks go.
        VerdictCase{"DenyListed", "1", "1", Records({"Someone Else", "john DOE"}),
                    kBells + kGreen + "\r\nSorry John, you may NOT access this door. \r\n \r\n"
                    "If you feel this action is mistaken or you wish to discuss it.\r\n" + kRefusalEnd,
                    1, 400 + 72, "Press a key to continue\r\n",
                    {{11, ""},
                     {12, "Sorry John, you may NOT access this door. ", 1, kAttrGreen},
                     {14, "If you feel this action is mistaken or you wish to discuss it.", 1, kAttrGreen},
                     {15, "Then, feel free to leave a message in the main board to the", 1, kAttrGreen},
                     {16, "moderator of this door, who is Sam Sysop.", 1, kAttrGreen},
                     {18, "Press a key to continue", 1, kAttrGreen}}},
        VerdictCase{"DenyListedPlainText", "0", "1", Record("John Doe"),
                    kBells + "\r\nSorry John, you may NOT access this door. \r\n \r\n"
                    "If you feel this action is mistaken or you wish to discuss it.\r\n" + kRefusalEnd,
                    1, 400 + 72, "Press a key to continue\r\n",
                    {{12, "Sorry John, you may NOT access this door. ", 1, kAttrCyan},
                     {18, "Press a key to continue", 1, kAttrCyan}}},
        // The line comes straight before the closing lines: no wait shows it.
        VerdictCase{"AllowListed", "1", "2.0", Records({"Mary Ann", "John Doe"}),
                    std::string("\r\n\r\n") + kGreen + "You were on the list John, enjoy the game.\r\n",
                    0, 90 + 72, "", {}},
        // A record with two blanks inside matches no one; no list at all is
        // an empty list.
        VerdictCase{"AllowNotListed", "1", "2", Record("John  Doe"),
                    kAllowRefusal,
                    1, 400 + 72, "Press a key to continue\r\n",
                    {{11, " ", 1, kAttrBlue},
                     {12, "Sorry John, you may NOT access this door. ", 1, kAttrWhite},
                     {12, "Sorry John, you may NOT access this door. ", 7, kAttrRed},
                     {12, "Sorry John, you may NOT access this door. ", 11, kAttrWhite},
                     {14, "If you feel this action is mistaken or you wish to discuss it.", 1, kAttrRed},
                     {18, "Press a key to continue", 1, kAttrRed}}},
        VerdictCase{"AllowNoList", "1", "2", std::nullopt,
                    kAllowRefusal,
                    1, 400 + 72, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused caller whose GATEEXIT.EXE is missing is still kept out.
TEST_F(RunTest, RefusalWithoutGateExitEndsWithOne) {
  Write("GATEWD1.CFG", Config("1"));
  Write("GATEWD.LST", Record("John Doe"));
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  CallerKeys({"x"});

  const ProgramExit exit = Run("GATEWD1.CFG /DORINFO1.DEF");

  EXPECT_EQ(exit.code, 1);
  EXPECT_EQ(p.process.calls, std::vector<std::string>{"ReplaceWith GATEEXIT.EXE"});
  const std::string closing = "Press a key to continue\r\n" + Lines(83);
  const size_t at = p.serial.sent.find(closing);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(p.serial.sent.substr(at + closing.size()),
            "\r\n\r\n\r\n<ERROR><ERROR><ERROR><ERROR><ERROR><ERROR><ERROR>\r\n"
            "Please notify SYSOP: Pgm failure in Gate-Wd\r\n"
            "Error 53 in line 700\r\n\r\n" + std::string(kReset));
  EXPECT_EQ(Read("Gate-Wd.ERR"), "Gate-Wd ERROR  53  AT LINE  700  ON 12-22-2026 AT 21:05:09\r\n");
}

// A failure that leaves the run for main (anything but the door's own
// errors) after the refusal is on the screen still keeps the caller out in
// deny mode, where a failure before the verdict lets in.
TEST_F(RunTest, AFailureMainCatchesAfterTheRefusalEndsWithOne) {
  Write("GATEWD1.CFG", Config("1"));
  Write("GATEWD.LST", Record("John Doe"));
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  const std::string tail = "GATEWD1.CFG /DORINFO1.DEF";
  RunState run;
  p.onIdle = [&run] {
    if (run.refusalShown) throw std::runtime_error("out of the blue");
  };

  EXPECT_THROW(RunGateWd(p, tail, run, tail), std::runtime_error);

  EXPECT_EQ(failureReturnCode(run, tail, p.Files()), 1);
  EXPECT_EQ(failureReturnCode(RunState{}, tail, p.Files()), 0) << "deny mode, before the verdict";
}

// The return code of every way a run ends, in both modes, before the
// verdict and after it: in allow mode nothing but a caller let in or the
// moderator's exit gives 0; a caller who is gone, out of time or hung up on
// never goes on to the protected door; once a refusal is shown nothing
// gives 0.
struct EndingCase {
  const char* name;
  const char* mode;
  const char* tail = "GATEWD1.CFG /DORINFO1.DEF";
  std::string dropFile = Dorinfo("JOHN", "DOE");
  std::optional<std::string> list = std::nullopt;
  std::function<void(WatchedPlatform&)> setup = nullptr;
  std::vector<std::string> callerKeys = {};
  int code = 0;
  Ending ending = Ending::kNormal;  // how the run ended
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class EndingCode : public RunTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingCode, ReturnCode) {
  const EndingCase& c = GetParam();
  Write("GATEWD1.CFG", Config(c.mode, std::string(c.mode).ends_with("D") ? "NODIR\\GATEWD.LST" : "GATEWD.LST"));
  Write("DORINFO1.DEF", c.dropFile);
  if (c.list) Write("GATEWD.LST", *c.list);
  if (c.setup) c.setup(p);
  CallerKeys(c.callerKeys);

  const ProgramExit exit = Run(c.tail);
  EXPECT_EQ(exit.code, c.code);
  EXPECT_EQ(exit.ending, c.ending);
  EXPECT_TRUE(p.process.calls.empty());
}

std::function<void(WatchedPlatform&)> SysopKeyAt(uint8_t key, uint64_t idle) {
  return [key, idle](WatchedPlatform& p) { p.LocalScan(key, true, idle); };
}
void CarrierGone(WatchedPlatform& p) { p.serial.carrierLostAt = 0; }
void CarrierGoneAtTheRefusal(WatchedPlatform& p) { p.serial.carrierLostAt = 200; }
void CarrierGoneInTheVerifyPause(WatchedPlatform& p) { p.serial.carrierLostAt = 40; }
constexpr uint64_t kAfterTheLetIn = 100;  // in the pauses between "enjoy the game" and the end
void CarrierGoneAfterTheLetIn(WatchedPlatform& p) { p.serial.carrierLostAt = kAfterTheLetIn; }
void CarrierGoneAfterTheModeratorLeaves(WatchedPlatform& p) { p.serial.carrierLostAt = 400 + 50; }  // "e" at 400
void LineFails(WatchedPlatform& p) { p.serial.openFails = true; }
void Signalled(WatchedPlatform& p) {
  p.onIdle = [&p] {
    if (p.idles == 30) throw ProgramExit{0, "", Ending::kSignal};
  };
}
const std::string kOutOfTime = Dorinfo("JOHN", "DOE", {.minutes = "0"});
const std::string kModerator = Dorinfo("SAM", "SYSOP");
const std::string kJohnListed = Record("John Doe");

// Mode "1D"/"2D": that mode with a list whose directory is missing (error
// 76 in line 400).
INSTANTIATE_TEST_SUITE_P(
    Endings, EndingCode,
    ::testing::Values(
        // Before the verdict.
        EndingCase{.name = "DenyDropFileMissing", .mode = "1", .tail = "GATEWD1.CFG /NOSUCH.DEF"},
        EndingCase{.name = "AllowDropFileMissing", .mode = "2", .tail = "GATEWD1.CFG /NOSUCH.DEF", .code = 1},
        EndingCase{.name = "DenyLineCannotBeOpened", .mode = "1", .setup = LineFails, .ending = Ending::kNoLine},
        EndingCase{.name = "AllowLineCannotBeOpened", .mode = "2", .setup = LineFails, .code = 1, .ending = Ending::kNoLine},
        EndingCase{.name = "DenyTimeLimit", .mode = "1", .dropFile = kOutOfTime, .code = 1, .ending = Ending::kTimeLimit},
        EndingCase{.name = "AllowTimeLimit", .mode = "2", .dropFile = kOutOfTime, .code = 1, .ending = Ending::kTimeLimit},
        EndingCase{.name = "DenyLostCarrier", .mode = "1", .setup = CarrierGone, .code = 1, .ending = Ending::kCarrierLost},
        EndingCase{.name = "AllowLostCarrier", .mode = "2", .setup = CarrierGone, .code = 1, .ending = Ending::kCarrierLost},
        // A listed caller who hung up in the pause before the verdict is not let in.
        EndingCase{.name = "AllowListedLostCarrierInThePause", .mode = "2", .list = kJohnListed,
                   .setup = CarrierGoneInTheVerifyPause, .code = 1, .ending = Ending::kCarrierLost},
        EndingCase{.name = "DenySignal", .mode = "1", .setup = Signalled, .code = 1, .ending = Ending::kSignal},
        EndingCase{.name = "AllowSignal", .mode = "2", .setup = Signalled, .code = 1, .ending = Ending::kSignal},
        EndingCase{.name = "DenySysopExit", .mode = "1", .setup = SysopKeyAt(scan::kAltX, 0), .ending = Ending::kSysopExit},
        EndingCase{.name = "AllowSysopExit", .mode = "2", .setup = SysopKeyAt(scan::kAltX, 0), .code = 1, .ending = Ending::kSysopExit},
        EndingCase{.name = "DenySysopHangsUp", .mode = "1", .setup = SysopKeyAt(scan::kAltH, 0), .code = 1, .ending = Ending::kSysopHangUp},
        EndingCase{.name = "AllowSysopHangsUp", .mode = "2", .setup = SysopKeyAt(scan::kAltH, 0), .code = 1, .ending = Ending::kSysopHangUp},
        EndingCase{.name = "DenyListDirectoryMissing", .mode = "1D"},
        EndingCase{.name = "AllowListDirectoryMissing", .mode = "2D", .code = 1},
        EndingCase{.name = "ConfigurationMissing", .mode = "2", .tail = "NOSUCH.CFG /DORINFO1.DEF"},
        EndingCase{.name = "UsageScreen", .mode = "2", .tail = "GATEWD1.CFG"},
        // At the moderator's menu.
        EndingCase{.name = "DenyModeratorLeaves", .mode = "1", .dropFile = kModerator, .callerKeys = {"e"}},
        EndingCase{.name = "AllowModeratorLeaves", .mode = "2", .dropFile = kModerator, .callerKeys = {"e"}},
        EndingCase{.name = "DenySysopExitAtTheMenu", .mode = "1", .dropFile = kModerator, .setup = SysopKeyAt(scan::kAltX, 200), .ending = Ending::kSysopExit},
        EndingCase{.name = "AllowSysopExitAtTheMenu", .mode = "2", .dropFile = kModerator, .setup = SysopKeyAt(scan::kAltX, 200), .code = 1, .ending = Ending::kSysopExit},
        EndingCase{.name = "DenySysopHangsUpAtTheMenu", .mode = "1", .dropFile = kModerator, .setup = SysopKeyAt(scan::kAltH, 200), .code = 1, .ending = Ending::kSysopHangUp},
        EndingCase{.name = "DenyInactivityAtTheMenu", .mode = "1", .dropFile = kModerator, .code = 1, .ending = Ending::kInactivity},
        EndingCase{.name = "AllowInactivityAtTheMenu", .mode = "2", .dropFile = kModerator, .code = 1, .ending = Ending::kInactivity},
        EndingCase{.name = "DenyMenuFailure", .mode = "1D", .dropFile = kModerator},
        EndingCase{.name = "AllowMenuFailure", .mode = "2D", .dropFile = kModerator, .code = 1},
        // After a let-in: gone, signalled or hung up on in the pauses before the end.
        EndingCase{.name = "DenyLostCarrierAfterTheLetIn", .mode = "1", .setup = CarrierGoneAfterTheLetIn, .code = 1, .ending = Ending::kCarrierLost},
        EndingCase{.name = "AllowListedLostCarrierAfterTheLetIn", .mode = "2", .list = kJohnListed, .setup = CarrierGoneAfterTheLetIn, .code = 1, .ending = Ending::kCarrierLost},
        EndingCase{.name = "DenySysopHangsUpAfterTheLetIn", .mode = "1", .setup = SysopKeyAt(scan::kAltH, kAfterTheLetIn), .code = 1, .ending = Ending::kSysopHangUp},
        EndingCase{.name = "ModeratorLeavesThenLostCarrier", .mode = "1", .dropFile = kModerator, .setup = CarrierGoneAfterTheModeratorLeaves, .callerKeys = {"e"}, .code = 1, .ending = Ending::kCarrierLost},
        // After the verdict: a refusal on the screen.
        EndingCase{.name = "DenySysopExitAtTheRefusal", .mode = "1", .list = kJohnListed, .setup = SysopKeyAt(scan::kAltX, 200), .code = 1, .ending = Ending::kSysopExit},
        EndingCase{.name = "AllowSysopExitAtTheRefusal", .mode = "2", .setup = SysopKeyAt(scan::kAltX, 200), .code = 1, .ending = Ending::kSysopExit},
        EndingCase{.name = "DenyLostCarrierAtTheRefusal", .mode = "1", .list = kJohnListed, .setup = CarrierGoneAtTheRefusal, .code = 1, .ending = Ending::kCarrierLost},
        EndingCase{.name = "AllowInactivityAtTheRefusal", .mode = "2", .code = 1, .ending = Ending::kInactivity}),
    [](const auto& info) { return std::string(info.param.name); });

// Names compared as names: a one-word handle ("Badguy " from DORINFO1.DEF's
// empty last name) is the record Badguy; a caller without a name matches
// nothing, is let in by no list and moderates nothing.
struct NameCase {
  const char* name;
  const char* moderator;  // line 1 of the configuration
  const char* mode;
  std::string list;
  const char* first;
  const char* last;
  int code;
  bool menu;  // the moderator's menu
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameMatch : public RunTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameMatch, Verdict) {
  const NameCase& c = GetParam();
  Write("GATEWD1.CFG", std::string(c.moderator) + "\r\nGATEWD.LST\r\nspare\r\n" + c.mode + "\r\n");
  Write("GATEWD.LST", c.list);
  Write("DORINFO1.DEF", Dorinfo(c.first, c.last));
  p.process.replaceError = 0;
  CallerKeys({"e"});
  EXPECT_EQ(Run("GATEWD1.CFG /DORINFO1.DEF").code, c.code);
  EXPECT_EQ(p.serial.sent.find("Hi ") != std::string::npos, c.menu);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameMatch,
    ::testing::Values(NameCase{"OneWordHandleDenied", "Sam Sysop", "1", Record("Badguy"), "BADGUY", "", 1, false},
                      NameCase{"OneWordHandleAllowed", "Sam Sysop", "2", Record("Badguy"), "BADGUY", "", 0, false},
                      NameCase{"OneWordModerator", "Sysop", "1", "", "SYSOP", "", 0, true},
                      NameCase{"NamelessInDenyMode", "Sam Sysop", "1", "", "", "", 1, false},
                      NameCase{"NamelessAgainstABlankRecord", "Sam Sysop", "2", Record(""), "", "", 1, false},
                      NameCase{"NamelessIsNoModerator", "", "1", "", "", "", 1, false},
                      // A host's UTF-8 meets the list's code page 437, both ways round.
                      NameCase{"Utf8CallerMeetsHisRecord", "Sam Sysop", "1", Record("Jos\x82 M\x81ller"),
                               "Jos\xc3\xa9", "M\xc3\xbcller", 1, false},
                      NameCase{"Cp437CallerMeetsHisRecord", "Sam Sysop", "1", Record("Jos\x82 M\x81ller"),
                               "Jos\x82", "M\x81ller", 1, false},
                      NameCase{"AccentedModeratorInUtf8", "Jos\xc3\xa9 M\xc3\xbcller", "1", "", "Jos\x82",
                               "M\x81ller", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, ModeratorGoesToTheMenuEvenWhenListed) {
  Write("GATEWD1.CFG", Config("1"));
  Write("GATEWD.LST", Record("Sam Sysop"));
  Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  CallerKeys({"e"});

  EXPECT_EQ(Run("GATEWD1.CFG /DORINFO1.DEF").code, 0);
  EXPECT_NE(p.serial.sent.find("Hi "), std::string::npos);
  EXPECT_EQ(p.serial.sent.find("on the list"), std::string::npos);
  EXPECT_EQ(p.idles, 400u + 72);  // no verification pause
}

}  // namespace
}  // namespace gw::test
