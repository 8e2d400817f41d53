// The sysop's one line after a run: who called, what became of the call
// (a verdict, an ending, a failure with its file), and the return code.
#include <functional>

#include "RunFixture.h"
#include "app/CallSummary.h"
#include "platform/Keyboard.h"

namespace gw::test {
namespace {

std::string WithMinutes(std::string dorinfo, const std::string& minutes) {
  return dorinfo.replace(dorinfo.rfind("60"), 2, minutes);
}

struct SummaryCase {
  const char* name;
  std::string dropFile;  // DORINFO1.DEF, or DOOR32.SYS when it starts with a digit
  const char* tail;
  std::vector<std::string> keys;  // the caller's
  std::function<void(WatchedPlatform&)> setup;
  const char* summary;
};
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class Summary : public RunTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(Summary, OneLineForTheSysop) {
  const SummaryCase& c = GetParam();
  Write("GATEWD1.CFG", Config("1"));
  Write("GATEWD.LST", Record("John Doe"));
  Write(c.dropFile[0] >= '0' && c.dropFile[0] <= '9' ? "DOOR32.SYS" : "DORINFO1.DEF", c.dropFile);
  CallerKeys(c.keys);
  if (c.setup) c.setup(p);
  RunState run;
  const ProgramExit exit = RunGateWd(p, c.tail, run);
  EXPECT_EQ(callSummary(run, exit), c.summary);
}

const char* const kCall = "GATEWD1.CFG /DORINFO1.DEF";
const std::string kJohn = Dorinfo("JOHN", "DOE");
const std::string kMary = Dorinfo("MARY", "MAJOR");
void NoGateExit(WatchedPlatform&) {}
void GateExit(WatchedPlatform& p) { p.process.replaceError = 0; }
std::function<void(WatchedPlatform&)> SysopKey(uint8_t key) {
  return [key](WatchedPlatform& p) { p.LocalScan(key, true); };  // at the framework's start
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Summary,
    ::testing::Values(
        SummaryCase{"LetIn", kMary, kCall, {}, nullptr, "Mary Major on COM1: let in, return code 0"},
        SummaryCase{"Refused", kJohn, kCall, {"x"}, GateExit, "John Doe on COM1: refused, return code 1"},
        SummaryCase{"RefusedWithoutGateExit", kJohn, kCall, {"x"}, NoGateExit,
                    "John Doe on COM1: refused, then error 53 in line 700 (file not found: GATEEXIT.EXE), "
                    "return code 1"},
        SummaryCase{"Moderator", Dorinfo("SAM", "SYSOP"), kCall, {"e"}, nullptr,
                    "Sam Sysop on COM1: moderator's menu, return code 0"},
        // Section 700 is the menu's too: its file is the list, not GATEEXIT.
        SummaryCase{"ListMissingAtTheMenu", Dorinfo("SAM", "SYSOP"), kCall, {},
                    [](WatchedPlatform&) {
                      std::ofstream("GATEWD1.CFG") << Config("1", "NODIR\\GATEWD.LST");
                    },
                    "Sam Sysop on COM1: moderator's menu, then error 76 in line 700 "
                    "(path not found: NODIR\\GATEWD.LST), return code 0"},
        SummaryCase{"TimeLimit", WithMinutes(kMary, "0"), kCall, {}, nullptr,
                    "Mary Major on COM1: time limit, return code 1"},
        SummaryCase{"InactivityAtTheRefusal", kJohn, kCall, {}, nullptr,
                    "John Doe on COM1: refused, then inactivity, return code 1"},
        SummaryCase{"LostCarrier", kMary, kCall, {},
                    [](WatchedPlatform& p) { p.serial.carrierLostAt = 0; },
                    "Mary Major on COM1: lost carrier, return code 1"},
        SummaryCase{"LostCarrierAtTheRefusal", kJohn, kCall, {},
                    [](WatchedPlatform& p) { p.serial.carrierLostAt = 200; },
                    "John Doe on COM1: refused, then lost carrier, return code 1"},
        SummaryCase{"SysopHangsUp", kMary, kCall, {}, SysopKey(scan::kAltH),
                    "Mary Major on COM1: sysop's key: hung up, return code 1"},
        SummaryCase{"SysopSendsBack", kMary, kCall, {}, SysopKey(scan::kAltX),
                    "Mary Major on COM1: sysop's key: back to the BBS, return code 0"},
        SummaryCase{"Signal", kMary, kCall, {},
                    [](WatchedPlatform& p) {
                      p.onIdle = [&p] {
                        if (p.idles == 30) throw ProgramExit{0, "", Ending::kSignal};
                      };
                    },
                    "Mary Major on COM1: signal, return code 1"},
        SummaryCase{"NoLine", kMary, kCall, {}, [](WatchedPlatform& p) { p.serial.openFails = true; },
                    "Mary Major on COM1: line cannot be opened, return code 0"},
        // A list damaged as text: the verdict stands, the sysop is told.
        SummaryCase{"ListNotWholeRecords", kMary, kCall, {},
                    [](WatchedPlatform&) { std::ofstream("GATEWD.LST", std::ios::app) << "x"; },
                    "Mary Major on COM1: let in, return code 0; the list GATEWD.LST is damaged (its size is "
                    "not a whole number of records): run gatewd-list GATEWD1.CFG check"},
        SummaryCase{"ListWithLineBreaks", kMary, kCall, {},
                    [](WatchedPlatform&) {
                      std::ofstream("GATEWD.LST", std::ios::app) << Record("Mary Major\r\nEve");
                    },
                    "Mary Major on COM1: let in, return code 0; the list GATEWD.LST is damaged (a record "
                    "holds CR or LF): run gatewd-list GATEWD1.CFG check"},
        SummaryCase{"ListWithBoth", kJohn, kCall, {},
                    [](WatchedPlatform&) { std::ofstream("GATEWD.LST", std::ios::app) << "Mary Major\r\n" << std::string(10, ' '); },
                    "John Doe on COM1: refused, then inactivity, return code 1; the list GATEWD.LST is damaged "
                    "(its size is not a whole number of records, a record holds CR or LF): run gatewd-list GATEWD1.CFG check"},
        SummaryCase{"MissingConfiguration", kMary, "NOSUCH.CFG /DORINFO1.DEF", {}, nullptr,
                    "Mary Major on COM1: error 53 in line 200 (file not found: Nosuch.Cfg), return code 0"},
        SummaryCase{"InvalidMode", kMary, "GATEWD1.CFG /DORINFO1.DEF", {},
                    [](WatchedPlatform&) {
                      std::ofstream("GATEWD1.CFG", std::ios::binary) << Config("3");
                    },
                    "Mary Major on COM1: error 90 in line 600 (moderation mode is neither 1 nor 2), "
                    "return code 0"},
        SummaryCase{"Usage", kMary, "DORINFO1.DEF", {}, nullptr, "Mary Major on COM1: usage screen, return code 0"},
        SummaryCase{"NoDropFile", kMary, "GATEWD1.CFG /DOOR.SYS", {}, nullptr,
                    "no caller: drop file DOOR.SYS not found or not recognized, return code 0"},
        SummaryCase{"LocalTryOut", kMary, "GATEWD1.CFG /", {}, nullptr, "Unknown on local: let in, return code 0"},
        // A drop file that says local, on the line the host names for port 0.
        SummaryCase{"LocalOnALine", Dorinfo("MARY", "MAJOR", {.local = true}), kCall, {},
                    [](WatchedPlatform& w) { w.serial.lineForPortZero = true; },
                    "Mary Major on COM0: let in, return code 0"},
        SummaryCase{"Door32Node", "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJANE DOE\r\nJD\r\n20\r\n30\r\n1\r\n4\r\n",
                    "GATEWD1.CFG /DOOR32.SYS", {}, nullptr, "Jane Doe on node 4: let in, return code 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure's number in words, with the file its section works on; every
// number a host error becomes has its words.
TEST(FailureText, NumbersInWords) {
  RunState run;
  run.listPath = "GATEWD.LST";
  EXPECT_EQ(failureText(58, section::kAddName, run), "error 58 in line 800 (file already exists: GATEWD.LST)");
  EXPECT_EQ(failureText(63, section::kViewPages, run), "error 63 in line 10000 (bad record number: GATEWD.LST)");
  EXPECT_EQ(failureText(74, section::kReplaceList, run),
            "error 74 in line 11900 (rename across disks: GATEWD.LST)");
  EXPECT_EQ(failureText(99, section::kAddName, run), "error 99 in line 800");
  for (int err = 1; err < 134; ++err) EXPECT_NE(DosErrorText(DosErrorFromErrno(err)), nullptr) << err;
}

}  // namespace
}  // namespace gw::test
