// The ways BBS hosts start a door, each as the host does it: the door script
// as session leader of a fresh cooked pty (the caller's), a socket on
// standard input and output with DOOR32.SYS handle -1, a socket inherited by
// its handle, and a host waiting for the door to connect (tcp:). A small
// shell script stands for the host: it arranges the descriptors and runs
// the door script. The caller tries the sysop's keys (ESC x, ESC j, ESC =,
// ESC h): none may act, no status area or summary reaches the caller, a
// listed caller never reaches the protected door, and names are stored as
// typed.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "DoorProcess.h"
#include "support/CallFiles.h"
#include "support/Loopback.h"

namespace gw::e2e {
namespace {

namespace fs = std::filesystem;
using namespace test;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path();

// The keys that are the sysop's at a local console (let in, shell, more
// time, hang up), and what a shell would answer to the line after them.
const std::string kSysopKeys = "\x1bx\x1bj\x1b=\x1bh" "echo SHELL-$((6*7))\r";

std::string Door32(const std::string& type, const std::string& handle, const std::string& name) {
  return type + "\r\n" + handle + "\r\n38400\r\nTest BBS\r\n12\r\n" + name + "\r\nhandle\r\n20\r\n45\r\n1\r\n3\r\n";
}

// A door directory made as gatewd-newdoor makes one: this checkout's door
// script, GATEEXIT.EXE linked to the build's, Jane Caller on the list, and a
// host script `bbs` that starts the door script with `drop` and a protected
// door that leaves a mark. `named`: the drop file as the host names it, if
// not as `drop`.
void MakeDoor(const DoorDir& dir, const std::string& drop, const std::string& dropText,
              const std::string& descriptors, const std::string& named = "") {
  fs::copy_file(kSource / "examples/gatewd.sh", dir.Path() + "/gatewd.sh");
  dir.MakeExecutable("gatewd.sh");
  fs::create_symlink(BinDir() + "/GATEEXIT.EXE", dir.Path() + "/GATEEXIT.EXE");
  dir.Write("GATEWD1.CFG", Config("1"));
  dir.Write("GATEWD.LST", Record("Jane Caller"));
  dir.Write(drop, dropText);
  dir.Write("bbs", "#!/bin/sh\n" + descriptors + "\nexec ./gatewd.sh " + (named.empty() ? drop : named) +
                       " touch REACHED\n");
  dir.MakeExecutable("bbs");
}

DoorOptions Host(Line line, std::map<std::string, std::string> env = {}) {
  DoorOptions o;
  o.line = line;
  o.nameLine = false;
  o.program = "./bbs";
  o.env = std::move(env);
  o.env["GATEWD_LOG"] = "calls.log";
  return o;
}

// The caller's end of each way of starting: the pty the door runs on, or
// the socket.
struct Caller {
  DoorProcess& door;
  bool onPty;
  void Types(const std::string& keys) { onPty ? door.SysopTypes(keys) : door.CallerSends(keys); }
  bool Sees(const std::string& text) { return onPty ? door.ConsoleSees(text) : door.CallerSees(text); }
  const std::string& Bytes() const { return onPty ? door.ConsoleBytes() : door.CallerBytes(); }
};

// A listed caller tries the sysop's keys through the verification and the
// refusal.
void ListedCallerTriesTheSysopsKeys(const DoorDir& dir, Caller caller) {
  ASSERT_TRUE(caller.Sees("please wait while I verify your access.")) << caller.Bytes();
  caller.Types(kSysopKeys);
  ASSERT_TRUE(caller.Sees("Press a key to continue")) << caller.Bytes();
  caller.Types(kSysopKeys);
  EXPECT_NE(caller.door.Wait(), -1);
  EXPECT_FALSE(fs::exists(dir.Path() + "/REACHED")) << caller.Bytes();
  const std::string& seen = caller.Bytes();
  EXPECT_EQ(seen.find("SHELL-42"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("H/Hangup"), std::string::npos) << seen;  // the status area
  EXPECT_EQ(seen.find("return code"), std::string::npos) << seen;  // the summary
  const std::string log = dir.Read("calls.log");
  EXPECT_NE(log.find("Jane Caller"), std::string::npos) << log;
  EXPECT_EQ(log.find("return code 0"), std::string::npos) << log;
}

// The caller is the moderator and adds a name, typed at a cooked terminal.
void ModeratorAddsAName(const DoorDir& dir, Caller caller) {
  ASSERT_TRUE(caller.Sees("Your selection: ")) << caller.Bytes();
  caller.Types("1");
  ASSERT_TRUE(caller.Sees("Name to add: ")) << caller.Bytes();
  caller.Types("zed zulu\r");
  ASSERT_TRUE(caller.Sees("Zed Zulu has been added to the list.")) << caller.Bytes();
  caller.Types("e");
  EXPECT_NE(caller.door.Wait(), -1);
  EXPECT_EQ(dir.Read("GATEWD.LST"), Records({"Jane Caller", "Zed Zulu"}));
  EXPECT_EQ(caller.Bytes().find("H/Hangup"), std::string::npos) << caller.Bytes();
}

// (a) The door script as session leader of the caller's cooked pty, as a
// host that runs its doors on a pty does, whether its drop file names COM1
// or says local; no GATEWD_COM set by the host.
TEST(WaysOfStarting, ScriptOnTheCallersPty) {
  for (const bool moderator : {false, true}) {
    for (const bool local : {false, true}) {
      DoorDir dir;
      const DorinfoCall call{.local = local};
      MakeDoor(dir, "DORINFO1.DEF", moderator ? Dorinfo("SAM", "SYSOP", call) : Dorinfo("JANE", "CALLER", call), "");
      DoorProcess door(dir, {}, Host(Line::kNone));
      if (moderator)
        ModeratorAddsAName(dir, {door, true});
      else
        ListedCallerTriesTheSysopsKeys(dir, {door, true});
      EXPECT_TRUE(door.ConsoleRestored()) << moderator << local;
    }
  }
}

// The same with a DOOR32.SYS that says local, and a host that sets
// GATEWD_COM0 empty: the caller is still no sysop at a local session.
TEST(WaysOfStarting, ScriptOnTheCallersPtyWithAnEmptyPortZero) {
  DoorDir dir;
  MakeDoor(dir, "DOOR32.SYS", Door32("0", "0", "Jane Caller"), "");
  DoorProcess door(dir, {}, Host(Line::kNone, {{"GATEWD_COM0", ""}}));
  ListedCallerTriesTheSysopsKeys(dir, {door, true});
  EXPECT_EQ(door.ConsoleBytes().find("Local Mode"), std::string::npos) << door.ConsoleBytes();
  EXPECT_TRUE(door.ConsoleRestored());
}

// (b) The caller's socket on standard input and output, DOOR32.SYS handle
// -1; and a pty there the same way. The sysop's terminal stays the
// session's own.
TEST(WaysOfStarting, SocketOnStdioWithHandleMinusOne) {
  DoorDir dir;
  MakeDoor(dir, "door32.sys", Door32("2", "-1", "Jane Caller"), "exec <&3 >&3 3>&-");
  DoorProcess door(dir, {}, Host(Line::kSocket));
  ListedCallerTriesTheSysopsKeys(dir, {door, false});
  EXPECT_TRUE(door.ConsoleShows("H/Hangup")) << door.ConsoleBytes();
  EXPECT_TRUE(door.ConsoleSees("Jane Caller on node 3: refused")) << door.ConsoleBytes();
}

TEST(WaysOfStarting, PtyOnStdioWithHandleMinusOne) {
  DoorDir dir;
  MakeDoor(dir, "door32.sys", Door32("2", "-1", "Sam Sysop"), "");
  DoorProcess door(dir, {}, Host(Line::kNone));
  ModeratorAddsAName(dir, {door, true});
  EXPECT_TRUE(door.ConsoleRestored());
}

// (c) The caller's socket inherited on a descriptor the DOOR32.SYS names,
// with nothing on standard input; the file named as a DOS host names it too.
TEST(WaysOfStarting, SocketInheritedByHandle) {
  const struct {
    const char* drop;
    const char* named;
  } spellings[] = {{"door32.sys", ""}, {"node1/door32.sys", "'node1\\door32.sys'"}};
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling.drop);
    DoorDir dir;
    MakeDoor(dir, spelling.drop, Door32("2", "5", "Jane Caller"), "exec 5<&3 3>&- </dev/null", spelling.named);
    DoorProcess door(dir, {}, Host(Line::kSocket));
    ListedCallerTriesTheSysopsKeys(dir, {door, false});
    EXPECT_TRUE(door.ConsoleShows("H/Hangup")) << door.ConsoleBytes();  // the sysop's terminal is the console
    EXPECT_TRUE(door.ConsoleSees("Jane Caller on node 3: refused")) << door.ConsoleBytes();
  }
}

// (d) A host that waits for its door on a port and joins the caller to the
// connection the door makes; its DOOR32.SYS says -1 with nothing on
// standard input, and the sysop's entry names the line.
TEST(WaysOfStarting, HostWaitingForTheDoorOnAPort) {
  int port = 0;
  const int listener = LoopbackListener(port);
  ASSERT_GE(listener, 0);
  const std::string line = "tcp:127.0.0.1:" + std::to_string(port);

  DoorDir dir;
  MakeDoor(dir, "door32.sys", Door32("2", "-1", "Jane Caller"), "exec </dev/null");
  DoorProcess door(dir, {}, Host(Line::kNone, {{"GATEWD_COM1", line}}));
  struct pollfd p {listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 20000), 1) << door.ConsoleBytes();
  const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(caller, 0);
  std::string seen;
  const auto sees = [&](const std::string& text) {
    for (int i = 0; i < 1000 && seen.find(text) == std::string::npos; ++i) {
      struct pollfd q {caller, POLLIN, 0};
      char buf[4096];
      if (poll(&q, 1, 20) == 1) {
        const ssize_t n = read(caller, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
      }
    }
    return seen.find(text) != std::string::npos;
  };
  ASSERT_TRUE(sees("please wait while I verify your access.")) << seen << door.ConsoleBytes();
  (void)!write(caller, kSysopKeys.data(), kSysopKeys.size());
  ASSERT_TRUE(sees("Press a key to continue")) << seen;
  (void)!write(caller, kSysopKeys.data(), kSysopKeys.size());
  EXPECT_NE(door.Wait(), -1);
  close(caller);
  EXPECT_FALSE(fs::exists(dir.Path() + "/REACHED"));
  EXPECT_EQ(seen.find("SHELL-42"), std::string::npos) << seen;
  EXPECT_TRUE(door.ConsoleShows("H/Hangup")) << door.ConsoleBytes();
  EXPECT_TRUE(door.ConsoleSees("Jane Caller on node 3: refused")) << door.ConsoleBytes();
}

// What a DOOR32.SYS handle may name: anything but a socket or a terminal
// open when the door starts is a line that cannot be opened, and the door
// writes nothing to it.
TEST(WaysOfStarting, HandleThatIsNoLine) {
  struct Case {
    const char* name;
    const char* descriptors;
    const char* handle;
    const char* says;
  } const cases[] = {
      {"the list", "exec 5<>GATEWD.LST", "5", "handle 5 of the DOOR32.SYS is not a socket"},
      {"a pipe", "exec 5>pipe; rm pipe", "5", "handle 5 of the DOOR32.SYS is not a socket"},
      {"not open, the door's own next descriptor", "exec 3>&-", "3",
       "handle 3 of the DOOR32.SYS is not an open descriptor"},
      {"-1 on /dev/null", "exec </dev/null", "-1", "handle -1 of the DOOR32.SYS means standard input, which is "
                                                  "neither a socket nor a terminal"},
  };
  for (const Case& c : cases) {
    DoorDir dir;
    dir.AddGateExit();
    dir.Write("GATEWD1.CFG", Config("1"));
    dir.Write("GATEWD.LST", Record("Jane Caller"));
    dir.Write("DOOR32.SYS", Door32("2", c.handle, "Jane Caller"));
    const std::string pipe = std::string(c.name) == "a pipe" ? "mkfifo pipe; exec 6<>pipe\n" : "";
    dir.Write("bbs", "#!/bin/sh\n" + pipe + c.descriptors + "\nexec \"$GATEWD\" GATEWD1.CFG /DOOR32.SYS\n");
    dir.MakeExecutable("bbs");
    DoorOptions o = Host(Line::kNone, {{"GATEWD", BinDir() + "/GateWd"}});
    o.fastClock = false;  // the faked clock keeps a descriptor of its own
    DoorProcess door(dir, {}, o);
    EXPECT_NE(door.Wait(), -1) << c.name;
    EXPECT_TRUE(door.ConsoleSees(std::string("GateWd: COM1 cannot be opened: ") + c.says)) << c.name << ": "
                                                                                             << door.ConsoleBytes();
    EXPECT_TRUE(door.ConsoleSees("line cannot be opened")) << c.name;
    EXPECT_EQ(dir.Read("GATEWD.LST"), Record("Jane Caller")) << c.name;
  }
}

}  // namespace
}  // namespace gw::e2e
