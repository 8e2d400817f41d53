// A sysop's door directory through the real programs and scripts:
// gatewd-newdoor makes one whose printed try-out gives the verdicts it
// promises, only where no other account can change it, with the moderator
// the door will recognise; its door script starts the protected door only
// on return code 0, and the sample's try.sh leaves the sample directory as
// it found it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/CallFiles.h"
#include "DoorProcess.h"

namespace gw::e2e {
namespace {

using namespace test;

namespace fs = std::filesystem;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path();

// A command line's standard output and error, and its exit code.
std::string RunCommand(const std::string& command, int& code) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// gatewd-newdoor with its input no terminal, so that it asks nothing;
// `shell` runs before it (a umask).
std::string NewDoor(const std::string& options, const std::string& dir, int& code, const std::string& shell = "") {
  return RunCommand(shell + "sh " + (kSource / "scripts/gatewd-newdoor").string() + " " + options + " --bindir " +
                        BinDir() + " " + dir + " </dev/null",
                    code);
}

DoorOptions Shell(std::map<std::string, std::string> env = {}) {
  DoorOptions o;
  o.line = Line::kNone;
  o.program = "/bin/sh";
  o.env = std::move(env);
  return o;
}

// A try-out command gatewd-newdoor printed, and the return code it promised.
struct TryOut {
  std::string command;  // with the cd before it
  int promised = -1;
};

std::vector<TryOut> TryOuts(const std::string& printed) {
  std::vector<TryOut> found;
  std::istringstream in(printed);
  std::string line, cd;
  while (std::getline(in, line)) {
    if (line.rfind("  cd ", 0) == 0 && cd.empty()) cd = line;
    if (line.find(" TRY.CFG /") != std::string::npos) {
      found.push_back({cd + "\n" + line});
    } else if (std::smatch m; !found.empty() && found.back().promised < 0 &&
                              std::regex_search(line, m, std::regex("return code ([01])"))) {
      found.back().promised = m[1].str()[0] - '0';
    }
  }
  return found;
}

TEST(NewDoor, TryOutGivesTheVerdictsItPrints) {
  struct {
    const char* mode;
    char digit;   // in the configuration
    int listed;   // Jane Caller, on the try-out list
    int unknown;  // "Unknown", not on it
  } const cases[] = {{"deny", '1', 1, 0}, {"allow", '2', 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    DoorDir base;
    const std::string dir = base.Path() + "/door";
    int code = -1;
    const std::string printed = NewDoor("--moderator 'sam sysop' --mode " + std::string(c.mode), dir, code);
    ASSERT_EQ(code, 0) << printed;
    EXPECT_EQ(ReadFile(dir + "/GATEWD1.CFG"),
              std::string("Sam Sysop\r\nGATEWD.LST\r\nGatewarden configuration\r\n") + c.digit + "\r\n");
    const std::vector<TryOut> tryOuts = TryOuts(printed);
    ASSERT_EQ(tryOuts.size(), 2u) << printed;
    const int expected[] = {c.listed, c.unknown};
    for (size_t i = 0; i < tryOuts.size(); ++i) {
      EXPECT_EQ(tryOuts[i].promised, expected[i]) << tryOuts[i].command;
      DoorProcess door(base, {"-c", tryOuts[i].command}, Shell());
      if (expected[i] == 1) {
        ASSERT_TRUE(door.ConsoleShows("Press a key to continue")) << door.ConsoleBytes();
        door.SysopTypes("x");
      }
      EXPECT_TRUE(door.ConsoleSees("return code " + std::to_string(expected[i])))
          << tryOuts[i].command << "\n" << door.ConsoleBytes();
      EXPECT_EQ(door.Wait(), 0);
    }
    // The refusal went through the linked GATEEXIT.EXE (without it the
    // door logs error 53), and the try-out left the door's own list alone.
    EXPECT_FALSE(fs::exists(dir + "/Gate-Wd.ERR")) << ReadFile(dir + "/Gate-Wd.ERR");
    EXPECT_EQ(fs::file_size(dir + "/GATEWD.LST"), 0u);
  }
}

TEST(NewDoor, LeavesADirectoryInUseAlone) {
  DoorDir base;
  const std::string dir = base.Path() + "/door";
  int code = -1;
  ASSERT_EQ((NewDoor("--moderator 'Sam Sysop'", dir, code), code), 0);
  std::ofstream(dir + "/GATEWD.LST", std::ios::binary) << Record("Bad Caller");
  const std::string again = NewDoor("--moderator 'Sam Sysop' --mode allow", dir, code);
  EXPECT_EQ(code, 1) << again;
  EXPECT_EQ(ReadFile(dir + "/GATEWD.LST"), Record("Bad Caller"));
  EXPECT_EQ(ReadFile(dir + "/GATEWD1.CFG"), "Sam Sysop\r\nGATEWD.LST\r\nGatewarden configuration\r\n1\r\n");
  // Nobody to ask and no moderator given: nothing is made.
  EXPECT_EQ((NewDoor("", base.Path() + "/other", code), code), 2);
  EXPECT_FALSE(fs::exists(base.Path() + "/other"));
}

TEST(NewDoor, AsksAtATerminal) {
  DoorDir base;
  const std::string dir = base.Path() + "/door";
  DoorProcess asked(base, {(kSource / "scripts/gatewd-newdoor").string(), "--bindir", BinDir(), dir}, Shell());
  ASSERT_TRUE(asked.ConsoleSees("Moderator of the door")) << asked.ConsoleBytes();
  asked.SysopTypes("sam sysop\r");
  ASSERT_TRUE(asked.ConsoleSees("Mode: deny"));
  asked.SysopTypes("allow\r");
  EXPECT_EQ(asked.Wait(), 0) << asked.ConsoleBytes();
  EXPECT_EQ(ReadFile(dir + "/GATEWD1.CFG"), "Sam Sysop\r\nGATEWD.LST\r\nGatewarden configuration\r\n2\r\n");
}

// The door runs GATEEXIT.EXE from its directory as the BBS's account, so a
// directory that another account could fill, swap or point elsewhere is
// refused untouched; a sticky one above (as /tmp) keeps others from
// swapping what is ours.
TEST(NewDoor, TakesOnlyADirectoryNoOtherAccountCanChange) {
  constexpr uid_t kNobody = 65534;
  const auto made = [](const std::string& path, fs::perms perms) {
    fs::create_directories(path);
    fs::permissions(path, perms);
  };
  struct {
    const char* what;
    const char* given;  // below the base
    std::function<bool(const std::string& base)> prepare;  // false: cannot here
    const char* said;   // empty: accepted
  } const cases[] = {
      {"writable by all", "door", [&](const std::string& b) { return made(b + "/door", fs::perms::all), true; },
       "can be written by other accounts (mode 777)"},
      {"writable by its group", "door",
       [&](const std::string& b) { return made(b + "/door", fs::perms::owner_all | fs::perms::group_all), true; },
       "can be written by other accounts (mode 770)"},
      {"another account's", "door",
       [&](const std::string& b) {
         made(b + "/door", fs::perms::owner_all);
         return ::chown((b + "/door").c_str(), kNobody, kNobody) == 0;
       },
       "belongs to another account (uid 65534)"},
      {"a link to an empty directory of ours", "door",
       [&](const std::string& b) {
         made(b + "/real", fs::perms::owner_all);
         fs::create_directory_symlink(b + "/real", b + "/door");
         return true;
       },
       "is a symbolic link"},
      {"the same link given with a slash", "door/",
       [&](const std::string& b) {
         made(b + "/real", fs::perms::owner_all);
         fs::create_directory_symlink(b + "/real", b + "/door");
         return true;
       },
       "is a symbolic link"},
      {"under a directory writable by all", "shared/door",
       [&](const std::string& b) { return made(b + "/shared", fs::perms::all), true; },
       "shared can be written by other accounts (mode 777)"},
      {"under another account's directory", "theirs/door",
       [&](const std::string& b) {
         made(b + "/theirs", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
         return ::chown((b + "/theirs").c_str(), kNobody, kNobody) == 0;
       },
       "theirs belongs to another account (uid 65534)"},
      {"under a sticky directory writable by all", "tmp/door",
       [&](const std::string& b) { return made(b + "/tmp", fs::perms::all | fs::perms::sticky_bit), true; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorDir base;
    if (!c.prepare(base.Path())) continue;  // chown needs root, as in CI
    const auto before = [&] {
      std::vector<std::string> names;
      for (const auto& e : fs::recursive_directory_iterator(base.Path())) names.push_back(e.path().string());
      std::sort(names.begin(), names.end());
      return names;
    }();
    int code = -1;
    const std::string said = NewDoor("--moderator 'Sam Sysop'", base.Path() + "/" + c.given, code);
    if (*c.said == '\0') {
      EXPECT_EQ(code, 0) << said;
      EXPECT_EQ(ReadFile(base.Path() + "/" + c.given + "/GATEWD1.CFG"),
                "Sam Sysop\r\nGATEWD.LST\r\nGatewarden configuration\r\n1\r\n");
      continue;
    }
    EXPECT_EQ(code, 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    std::vector<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(base.Path())) after.push_back(e.path().string());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "something was left in place";
  }
}

// The programs a door directory runs are taken only where no other account
// can change them: the directory they are in, each of them, and the
// directories above it.
TEST(NewDoor, RunsOnlyProgramsNoOtherAccountCanChange) {
  struct {
    const char* what;
    fs::perms bindir, program;
    const char* said;  // empty: accepted
  } const cases[] = {
      {"ours", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                   fs::perms::others_exec,
       fs::perms::owner_all, ""},
      {"a directory writable by all", fs::perms::all, fs::perms::owner_all,
       "can be written by other accounts (mode 777), which could change what the doors run"},
      {"a program writable by its group", fs::perms::owner_all, fs::perms::owner_all | fs::perms::group_write,
       "GATEEXIT.EXE can be written by other accounts (mode 720)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorDir base;
    const std::string bin = base.Path() + "/bin";
    fs::create_directory(bin);
    for (const char* program : {"GateWd", "GATEEXIT.EXE"}) {
      fs::copy_file(BinDir() + "/" + program, bin + "/" + program);
      fs::permissions(bin + "/" + program, fs::perms::owner_all);
    }
    fs::permissions(bin + "/GATEEXIT.EXE", c.program);
    fs::permissions(bin, c.bindir);
    int code = -1;
    const std::string said = RunCommand("sh " + (kSource / "scripts/gatewd-newdoor").string() +
                                            " --moderator 'Sam Sysop' --bindir " + bin + " " + base.Path() +
                                            "/door </dev/null",
                                        code);
    if (*c.said == '\0') {
      EXPECT_EQ(code, 0) << said;
      EXPECT_EQ(fs::read_symlink(base.Path() + "/door/GATEEXIT.EXE"), bin + "/GATEEXIT.EXE");
      continue;
    }
    EXPECT_EQ(code, 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(base.Path() + "/door")) << "nothing made";
  }
}

TEST(NewDoor, FilesAre0644AndScripts0755WhateverTheUmask) {
  for (const char* umask : {"000", "077"}) {
    SCOPED_TRACE(umask);
    DoorDir base;
    const std::string dir = base.Path() + "/door";
    int code = -1;
    ASSERT_EQ((NewDoor("--moderator 'Sam Sysop'", dir, code, "umask " + std::string(umask) + "; "), code), 0);
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.is_symlink()) continue;  // GATEEXIT.EXE
      const std::string name = e.path().filename();
      const int mode = static_cast<int>(e.status().permissions());
      EXPECT_EQ(mode, e.is_directory() || name == "gatewd.sh" ? 0755 : 0644) << e.path() << " " << std::oct << mode;
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
  }
}

// The door keeps names in code page 437 and changes the case of a to z only;
// the moderator's name is written as the door will hold the caller's.
TEST(NewDoor, WritesTheModeratorInCodePage437) {
  struct {
    const char* typed;
    const char* written;
    const char* first;  // as a DORINFO1.DEF in code page 437 says it
    const char* last;
  } const cases[] = {
      {"Jos\u00e9 M\u00fcller", "Jos\x82 M\x81ller", "Jos\x82", "M\x81ller"},
      {"JOS\u00c9 M\u00dcLLER", "Jos\x90 M\x9aller", "JOS\x90", "M\x9aLLER"},
      {"\u00f1and\u00fa ruiz-l\u00f3pez", "\xa4" "and\xa3 Ruiz-L\xa2pez", "\xa4" "AND\xa3", "RUIZ-L\xa2PEZ"},
      {"Jos\x82 M\x81ller", "Jos\x82 M\x81ller", "JOS\x82", "M\x81LLER"},  // code page 437 already
      {"  sam sysop ", "Sam Sysop", "SAM", "SYSOP"},  // the blanks around it are no part of it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    DoorDir base;
    const std::string dir = base.Path() + "/door";
    int code = -1;
    const std::string said = NewDoor("--moderator '" + std::string(c.typed) + "'", dir, code);
    ASSERT_EQ(code, 0) << said;
    const std::string config = std::string(c.written) + "\r\nGATEWD.LST\r\nGatewarden configuration\r\n1\r\n";
    EXPECT_EQ(ReadFile(dir + "/GATEWD1.CFG"), config);
    EXPECT_EQ(ReadFile(dir + "/TRY.CFG").substr(0, config.find('\r')), c.written);
    std::ofstream(dir + "/local/DORINFO1.DEF", std::ios::binary)
        << Dorinfo(c.first, c.last, DorinfoCall{.local = true});
    DoorProcess door(base, {"-c", "cd " + dir + " && exec " + BinDir() + "/GateWd GATEWD1.CFG /local/DORINFO1.DEF"},
                     Shell());
    ASSERT_TRUE(door.ConsoleShows("Your selection: ")) << door.ConsoleBytes();
    door.SysopTypes("e");
    EXPECT_EQ(door.Wait(), 0);
  }
  // A name code page 437 cannot hold could never be recognised: nothing made.
  DoorDir base;
  int code = -1;
  const std::string said = NewDoor("--moderator '\u0141ukasz'", base.Path() + "/door", code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("holds \u0141, which code page 437"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(base.Path() + "/door"));
}

// The door script's decision, with a stand-in door beside GATEEXIT.EXE that
// ends with a given code and notes its command line.
TEST(DoorScript, StartsTheProtectedDoorOnlyOnZero) {
  DoorDir dir;
  fs::create_directory(dir.Path() + "/bin");
  dir.Write("bin/GateWd", "#!/bin/sh\necho \"$@\" > args\nexit $CODE\n");
  dir.MakeExecutable("bin/GateWd");
  dir.Write("bin/GATEEXIT.EXE", "");
  fs::create_symlink(dir.Path() + "/bin/GATEEXIT.EXE", dir.Path() + "/GATEEXIT.EXE");
  fs::copy_file(kSource / "examples/gatewd.sh", dir.Path() + "/gatewd.sh");
  for (const int rc : {0, 1, 2, 130}) {
    int code = -1;
    const std::string out = RunCommand("cd " + dir.Path() + " && CODE=" + std::to_string(rc) +
                                    " sh gatewd.sh 'C:\\BBS\\DORINFO1.DEF' echo protected </dev/null",
                                code);
    EXPECT_EQ(out.find("protected") != std::string::npos, rc == 0) << rc << ": " << out;
    EXPECT_EQ(code, 0) << rc;
    EXPECT_EQ(dir.Read("args"), "GATEWD1.CFG /C:\\BBS\\DORINFO1.DEF\n");
  }
}

TEST(DoorScript, LocalCallRunsOnItsTerminal) {
  DoorDir base;
  const std::string dir = base.Path() + "/door";
  int code = -1;
  ASSERT_EQ((NewDoor("--moderator 'Sam Sysop'", dir, code), code), 0);
  DoorProcess door(base, {dir + "/gatewd.sh", "local/DORINFO1.DEF"}, Shell());
  EXPECT_TRUE(door.ConsoleShows("You weren't on the list Jane, enjoy the game.")) << door.ConsoleBytes();
  EXPECT_TRUE(door.ConsoleSees("the protected door would start here"));
  EXPECT_EQ(door.Wait(), 0);
}

// The moderator's menu in the sample's try-out changes only a scratch copy,
// which goes when the call ends; the result is said in words.
TEST(TryScript, LeavesTheSampleAsItFoundIt) {
  const fs::path list = kSource / "examples/GATEWD.LST";
  const std::string before = ReadFile(list);
  DoorDir scratch;
  DoorProcess door(scratch, {(kSource / "examples/try.sh").string(), "INFO.BBS"},
                   Shell({{"GATEWD", BinDir() + "/GateWd"}, {"TMPDIR", scratch.Path()}}));
  ASSERT_TRUE(door.ConsoleShows("Your selection: ")) << door.ConsoleBytes();
  door.SysopTypes("1");
  ASSERT_TRUE(door.ConsoleShows("Name to add: "));
  door.SysopTypes("zed zulu\r");
  ASSERT_TRUE(door.ConsoleShows("Zed Zulu has been added to the list."));
  door.SysopTypes("e");
  EXPECT_TRUE(door.ConsoleSees("GateWd ended with return code 0")) << door.ConsoleBytes();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(ReadFile(list), before);
  EXPECT_TRUE(fs::is_empty(scratch.Path()));
}

// A try-out is a session at the sysop's terminal, with the status line,
// even where GATEWD_COM0 is set for the BBS's calls (it would make the
// local sample a call on the terminal, without a local console).
TEST(TryScript, IsASessionAtThisTerminalWhateverThePortsSay) {
  DoorDir scratch;
  DoorProcess door(scratch, {(kSource / "examples/try.sh").string()},
                   Shell({{"GATEWD", BinDir() + "/GateWd"},
                          {"TMPDIR", scratch.Path()},
                          {"GATEWD_COM0", "stdio"},
                          {"GATEWD_COM1", "stdio"}}));
  EXPECT_TRUE(door.ConsoleShows("Local Mode")) << door.ConsoleBytes();
  EXPECT_TRUE(door.ConsoleSees("GateWd ended with return code 0")) << door.ConsoleBytes();
  EXPECT_EQ(door.Wait(), 0);
  // The lines gatewd-newdoor prints say the same.
  int code = -1;
  const std::string printed =
      NewDoor("--moderator 'Sam Sysop'", scratch.Path() + "/door", code, "GATEWD_COM0=stdio GATEWD_COM1=stdio ");
  ASSERT_EQ(code, 0) << printed;
  EXPECT_NE(printed.find("  cd " + scratch.Path() + "/door\n  unset GATEWD_COM0 GATEWD_COM1\n"), std::string::npos)
      << printed;
}

}  // namespace
}  // namespace gw::e2e
