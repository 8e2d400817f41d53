// Today's BBSes and callers: a line handed down by DOOR32.SYS alone, the
// sysop's one-line summary after every run, and the call log that many
// nodes write at once.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/CallFiles.h"
#include "DoorProcess.h"

namespace gw::e2e {
namespace {

using namespace test;

// A line end the door writes on its console, as the pty hands it on.
const std::string kEnd = "\r\r\n";

// A DOOR32.SYS for node 3: comm type, handle, 38400 baud, ANSI.
std::string Door32(const std::string& type, const std::string& handle, const std::string& name) {
  return type + "\r\n" + handle + "\r\n38400\r\nTest BBS\r\n12\r\n" + name + "\r\nhandle\r\n20\r\n45\r\n1\r\n3\r\n";
}

// The telnet socket named only by the drop file: byte 255 of the name
// reaches the stock client only when the door's telnet codec doubles it.
TEST(Door32, CallOverTheSocketItNames) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("DOOR32.SYS", Door32("2", "3", "J\xffn Doe"));
  DoorOptions o;
  o.line = Line::kTelnet;
  o.nameLine = false;
  DoorProcess door(dir, {"gatewd1.cfg", "/door32.sys"}, o);
  ASSERT_TRUE(door.CallerSees("You weren't on the list J\xffn, enjoy the game.")) << door.CallerBytes();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ConsoleSees(" Doe on node 3: let in, return code 0" + kEnd)) << door.ConsoleBytes();
  EXPECT_TRUE(door.ConsoleRestored());
}

// Backspace of a stock telnet client in a Linux terminal is DEL.
TEST(Door32, BackspaceFromTelnet) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("DOOR32.SYS", Door32("2", "3", "Sam Sysop"));
  DoorOptions o;
  o.line = Line::kTelnet;
  o.nameLine = false;
  DoorProcess door(dir, {"gatewd1.cfg", "/door32.sys"}, o);
  ASSERT_TRUE(door.CallerSees("Your selection: ")) << door.CallerBytes();
  door.CallerSends("1");
  ASSERT_TRUE(door.CallerSees("Name to add: "));
  door.CallerSends("bad cx\x7f\x7f" "caller\r");
  ASSERT_TRUE(door.CallerSees("Bad Caller has been added to the list.")) << door.CallerBytes();
  EXPECT_EQ(dir.Read("GATEWD.LST"), Record("Bad Caller"));
}

TEST(Door32, AHandleThatIsNotOpenEndsTheRun) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("DOOR32.SYS", Door32("2", "9", "Jane Doe"));
  DoorOptions o;
  o.line = Line::kNone;
  DoorProcess door(dir, {"gatewd1.cfg", "/door32.sys"}, o);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.ConsoleSees("GateWd: COM1 cannot be opened: handle 9 of the DOOR32.SYS is not an open "
                               "descriptor" + kEnd + "GateWd: Jane Doe on node 3: line cannot be opened, return code 0" + kEnd))
      << door.ConsoleBytes();
  EXPECT_TRUE(door.ConsoleRestored());
}

// A refused caller leaves through GATEEXIT: the summary comes before it.
TEST(Summary, RefusedCallerBeforeTheReplacement) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("GATEWD.LST", Record("John Doe"));
  dir.Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  dir.AddGateExit();
  DoorOptions o;
  o.env["GATEWD_LOG"] = dir.Path() + "/calls.log";
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, o);
  ASSERT_TRUE(door.CallerSees("Press a key to continue"));
  door.CallerSends("x");
  EXPECT_EQ(door.Wait(), 1);
  EXPECT_TRUE(door.ConsoleSees("GateWd: John Doe on COM1: refused, return code 1" + kEnd)) << door.ConsoleBytes();
  const std::string log = dir.Read("calls.log");
  EXPECT_NE(log.find(" John Doe on COM1: refused, return code 1\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("John Doe", log.find('\n')), std::string::npos);  // one line only
}

// A damaged list is told with the command that shows it, the configuration
// spelled as the BBS gave it.
TEST(Summary, DamagedListNamesTheCommandToRun) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("GATEWD.LST", Record("John Doe") + "x");
  dir.Write("DORINFO1.DEF", Dorinfo("MARY", "MAJOR"));
  DoorOptions o;
  o.env["GATEWD_LOG"] = dir.Path() + "/calls.log";
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, o);
  EXPECT_EQ(door.Wait(), 0);
  const std::string log = dir.Read("calls.log");
  EXPECT_NE(log.find(" Mary Major on COM1: let in, return code 0; the list GATEWD.LST is damaged (its size is not "
                     "a whole number of records): run gatewd-list gatewd1.cfg check\n"),
            std::string::npos)
      << log;
}

// The caller's cursor and function keys are no text: they neither clear
// the field nor type their letters; a lone ESC still clears it.
TEST(CallerKeys, ArrowsAndFunctionKeysInTheNameFieldStoreOnlyTheLetters) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"});
  ASSERT_TRUE(door.CallerSees("Your selection: ")) << door.CallerBytes();
  door.CallerSends("1");
  ASSERT_TRUE(door.CallerSees("Name to add: "));
  door.CallerSends("zed\x1b[D \x1bOBzu\x1b[15~lu\x1b[1;5C\r");
  ASSERT_TRUE(door.CallerSees("Zed Zulu has been added to the list.")) << door.CallerBytes();
  ASSERT_TRUE(door.CallerSees("Your selection: "));
  door.CallerSends("1");
  ASSERT_TRUE(door.CallerSees("Name to add: "));
  door.CallerSends("xx\x1b");
  door.CallerSends("amy adams\r");
  ASSERT_TRUE(door.CallerSees("Amy Adams has been added to the list.")) << door.CallerBytes();
  EXPECT_EQ(dir.Read("GATEWD.LST"), Records({"Zed Zulu", "Amy Adams"}));
}

DoorOptions WithCharset(const std::string& charset) {
  DoorOptions o;
  o.env["GATEWD_CHARSET"] = charset;
  return o;
}

TEST(Utf8Caller, ReadsTheGreetingAndTypesANameStoredInCodePage437) {
  DoorDir dir;
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, WithCharset("utf8"));
  ASSERT_TRUE(door.CallerSees("Your selection: ")) << door.CallerBytes();
  door.CallerSends("1");
  ASSERT_TRUE(door.CallerSees("Name to add: "));
  door.CallerSends("jos\xC3\xA9 garc\xC3");
  door.CallerSends("\xADx\x7f" "a\r");
  ASSERT_TRUE(door.CallerSees("Jos\xC3\xA9 Garc\xC3\xAD" "a has been added to the list.")) << door.CallerBytes();
  EXPECT_EQ(dir.Read("GATEWD.LST"), Record("Jos\x82 Garc\xA1" "a"));
  EXPECT_EQ(door.CallerBytes().find('\x82'), std::string::npos);
}

// `auto` against a terminal that answers its probe as a UTF-8 terminal
// does, and against one that says nothing.
TEST(Utf8Caller, AutoAsksTheTerminal) {
  for (const bool answers : {true, false}) {
    DoorDir dir;
    dir.Write("GATEWD1.CFG", Config("1"));
    dir.Write("DORINFO1.DEF", Dorinfo("JOS\x82", "DOE"));
    DoorProcess door(dir, {"gatewd1.cfg", "/dorinfo1.def"}, WithCharset("auto"));
    ASSERT_TRUE(door.CallerSees("\r\x1b[6n\xC3\xA9\x1b[6n")) << answers;
    if (answers) door.CallerSends("\x1b[1;1R\x1b[1;2R");
    const std::string greeting = answers ? "Jos\xC3\xA9, please wait" : "Jos\x82, please wait";
    EXPECT_TRUE(door.CallerSees(greeting)) << door.CallerBytes();
    EXPECT_EQ(door.Wait(), 0);
  }
}

TEST(CallLog, SeveralNodesAtOnceGiveWholeLines) {
  DoorDir shared;
  const std::string log = shared.Path() + "/calls.log";
  constexpr int kNodes = 6;
  std::vector<std::unique_ptr<DoorDir>> dirs;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (int n = 1; n <= kNodes; ++n) {
    dirs.push_back(std::make_unique<DoorDir>());
    dirs.back()->Write("GATEWD1.CFG", Config("1"));
    dirs.back()->Write("DORINFO1.DEF", Dorinfo("NODE", std::string(1, static_cast<char>('A' + n)), {.local = true}));
    DoorOptions o;
    o.line = Line::kNone;
    o.env["GATEWD_LOG"] = log;
    doors.push_back(std::make_unique<DoorProcess>(*dirs.back(), std::vector<std::string>{"gatewd1.cfg", "/dorinfo1.def"}, o));
  }
  for (auto& door : doors) EXPECT_EQ(door->Wait(), 0);
  std::istringstream in(shared.Read("calls.log"));
  std::string line;
  std::vector<bool> seen(kNodes + 1, false);
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // "2026-12-23 18:47:27 Node B on local: let in, return code 0"
    ASSERT_EQ(line.size(), 58u) << line;
    EXPECT_EQ(line.substr(19), " Node " + line.substr(25, 1) + " on local: let in, return code 0") << line;
    const int n = line[25] - 'A';
    ASSERT_TRUE(n >= 1 && n <= kNodes) << line;
    seen[n] = true;
  }
  EXPECT_EQ(lines, kNodes);
  for (int n = 1; n <= kNodes; ++n) EXPECT_TRUE(seen[n]) << n;
}

}  // namespace
}  // namespace gw::e2e
