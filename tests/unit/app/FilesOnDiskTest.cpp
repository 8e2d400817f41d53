// Whole runs against the files as a sysop's disk may hold them: names with
// trailing blanks, FIFOs and devices in a file's place, a log planted as a
// link, a list the door may not write.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "RunFixture.h"
#include "app/ErrorTrap.h"

namespace gw::test {
namespace {

class FilesOnDisk : public RunTest {
 protected:
  std::string Logged() { return Read("Gate-Wd.ERR").value_or(""); }
  static std::string LogOf(int number, unsigned line) {
    return "Gate-Wd ERROR  " + std::to_string(number) + "  AT LINE  " + std::to_string(line) +
           "  ON 12-22-2026 AT 21:05:09\r\n";
  }
  bool Sent(const std::string& text) const { return p.serial.sent.find(text) != std::string::npos; }
};

// DOS ignores trailing blanks: a list line written with one, and two blanks
// before the "/", name the same files, and no new file appears beside them.
TEST_F(FilesOnDisk, TrailingBlanksNameTheSameFiles) {
  const std::pair<const char*, const char*> cases[] = {{"GATEWD1.CFG /DORINFO1.DEF", "GATEWD.LST "},
                                                       {"GATEWD1.CFG  /DORINFO1.DEF", "GATEWD.LST"}};
  for (const auto& [tail, listLine] : cases) {
    Write("GATEWD1.CFG", Config("1", listLine));
    Write("GATEWD.LST", Record("John Doe"));
    Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
    CallerKeys({"x"});
    EXPECT_EQ(Run(tail).code, 1) << tail;
    EXPECT_TRUE(Sent("Sorry John, you may NOT access this door. ")) << tail;
    std::vector<std::string> entries = DirEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"DORINFO1.DEF", "GATEWD.LST", "GATEWD1.CFG", "Gate-Wd.ERR"}))
        << tail;
    std::filesystem::remove("Gate-Wd.ERR");  // GATEEXIT.EXE is missing here: 53 in 700
    p.serial.sent.clear();
  }
}

// A FIFO, a device or a directory in the place of the configuration or the
// list cannot be opened (75, path/file access error), without waiting; in
// the drop file's place it gives the drop-file error screen.
TEST_F(FilesOnDisk, OnlyRegularFilesAreRead) {
  struct {
    const char* what;
    const char* config;  // nullptr: a FIFO
    const char* list;    // made a FIFO when "FIFO.LST"
    const char* drop;    // nullptr: a FIFO
    int number;          // 0: the drop-file error screen
    unsigned line;
  } const cases[] = {
      {"configuration a FIFO", nullptr, "GATEWD.LST", "DORINFO1.DEF", 75, 200},
      {"list a FIFO", "FIFO.LST", "FIFO.LST", "DORINFO1.DEF", 75, 400},
      {"list a device", "/dev/zero", "", "DORINFO1.DEF", 75, 400},
      {"list a directory", "LISTS", "", "DORINFO1.DEF", 75, 400},
      {"drop file a FIFO", "GATEWD.LST", "GATEWD.LST", nullptr, 0, 0},
      {"drop file a device", "GATEWD.LST", "GATEWD.LST", "/dev/zero", 0, 0},
  };
  std::filesystem::create_directory("LISTS");
  for (const auto& c : cases) {
    for (const char* name : {"GATEWD1.CFG", "DORINFO1.DEF", "FIFO.LST", "Gate-Wd.ERR"}) std::filesystem::remove(name);
    if (c.config) {
      Write("GATEWD1.CFG", Config("1", c.config));
    } else {
      ASSERT_EQ(::mkfifo("GATEWD1.CFG", 0600), 0);
    }
    if (std::string(c.list) == "FIFO.LST") {
      ASSERT_EQ(::mkfifo("FIFO.LST", 0600), 0);
    }
    if (!c.drop) {
      ASSERT_EQ(::mkfifo("DORINFO1.DEF", 0600), 0);
    } else if (c.drop[0] == '/') {
      ASSERT_EQ(::symlink(c.drop, "DORINFO1.DEF"), 0);
    } else {
      Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
    }
    p.serial.sent.clear();
    p.console.plain.clear();

    const ProgramExit exit = Run("GATEWD1.CFG /DORINFO1.DEF");

    EXPECT_EQ(exit.code, 0) << c.what;
    if (c.number == 0) {
      EXPECT_EQ(p.serial.sent, "") << c.what;  // before the framework: the local screen only
      EXPECT_NE(p.console.plain.find("\r\nERROR: DORINFO1.DEF not found or BBS type not recognized\r\n"),
                std::string::npos)
          << c.what;
    } else {
      EXPECT_EQ(Logged(), LogOf(c.number, c.line)) << c.what;
    }
  }
}

// The log planted as a link by another account is not written through: the
// trap reports that it cannot log, as for any log it cannot write.
TEST_F(FilesOnDisk, LogPlantedAsAnotherAccountsLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another account needs root to make";
  Write("victim", "untouched");
  ASSERT_EQ(::symlink("victim", "Gate-Wd.ERR"), 0);
  ASSERT_EQ(::lchown("Gate-Wd.ERR", 65534, 65534), 0);
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  const ProgramExit exit = Run("GATEWD1.CFG /DORINFO1.DEF");
  EXPECT_EQ(exit.code, 0);
  EXPECT_EQ(exit.message, "GateWd: error 75 in line 14000 while logging error 53 in line 200");
  EXPECT_EQ(Read("victim"), "untouched");
}

// GATE-LST.TMP planted by another account that may write the directory: a
// dangling link before the removal, or the copy swapped for a link during
// its pause. Nothing is created or changed through the link; the list is
// the new one or, when the copy was swapped, the old one (75 in the
// replacement's section).
TEST_F(FilesOnDisk, CopyPlantedAsALink) {
  Write("GATEWD1.CFG", Config("1"));
  Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  const std::string list = Records({"Ann", "Bob"});
  for (const bool swapped : {false, true}) {
    for (const char* name : {"GATEWD.LST", "Gate-Wd.ERR", "GATE-LST.TMP", "secret"}) std::filesystem::remove(name);
    std::filesystem::remove_all("victim");
    std::filesystem::create_directory("victim");
    Write("GATEWD.LST", list);
    Write("secret", "root's own");
    ::chmod("secret", 0600);
    if (!swapped) {
      ASSERT_EQ(::symlink("victim/made", "GATE-LST.TMP"), 0);
    }
    p.onIdle = [&, done = false]() mutable {
      if (!swapped || done || !Sent("please wait.") || !std::filesystem::exists("GATE-LST.TMP")) return;
      std::filesystem::remove("GATE-LST.TMP");
      done = ::symlink("secret", "GATE-LST.TMP") == 0;
    };
    p.serial.sent.clear();
    CallerKeys({"2", "ann\r", "e"});
    EXPECT_EQ(Run("GATEWD1.CFG /DORINFO1.DEF").code, 0);
    p.onIdle = nullptr;
    EXPECT_FALSE(std::filesystem::exists("victim/made")) << swapped;
    struct stat st{};
    ASSERT_EQ(::stat("secret", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << swapped;
    EXPECT_EQ(Read("secret"), "root's own");
    EXPECT_EQ(Read("GATEWD.LST"), swapped ? list : Record("Bob")) << swapped;
    EXPECT_EQ(Logged(), swapped ? LogOf(75, section::kReplaceList) : "") << swapped;
  }
}

// A list the door may not write: the removal fails as the add does (70), in
// its own section, and the list stays as it was. Run as another account
// when the tests run as root, who may write any file.
TEST_F(FilesOnDisk, ReadOnlyListIsNotReplaced) {
  Write("GATEWD1.CFG", Config("1"));
  Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  const std::string list = Records({"Ann", "Bob"});
  struct {
    std::vector<std::string> keys;
    unsigned line;
  } const cases[] = {{{"2", "ann\r"}, section::kRemoveName}, {{"1", "cy\r"}, section::kAddName}};
  for (const auto& c : cases) {
    for (const char* name : {"GATEWD.LST", "Gate-Wd.ERR"}) std::filesystem::remove(name);
    Write("GATEWD.LST", list);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::geteuid() == 0) {
        ::chmod(".", 0777);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      } else {
        ::chmod("GATEWD.LST", 0444);
      }
      CallerKeys(c.keys);
      ::_exit(Run("GATEWD1.CFG /DORINFO1.DEF").code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.line;
    EXPECT_EQ(Logged(), LogOf(70, c.line));
    EXPECT_EQ(Read("GATEWD.LST"), list);
    EXPECT_FALSE(std::filesystem::exists("GATE-LST.TMP"));
  }
}

}  // namespace
}  // namespace gw::test
