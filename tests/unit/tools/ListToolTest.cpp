// gatewd-list run in-process on real lists in a temporary directory: a
// session of commands with what each prints and leaves in the list, every
// refusal with its exit status and an unchanged list, the report of a
// damaged list, an export and import of accented names, the call log lines,
// and a door adding through its own add path while the tool adds and
// removes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/AccessList.h"
#include "fake/FakePlatform.h"
#include "support/TempDir.h"
#include "tools/ListTool.h"

namespace gw {
namespace {

std::string Record(const std::string& name) { return (name + std::string(kRecordSize, ' ')).substr(0, kRecordSize); }

std::string Records(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += Record(n);
  return out;
}

// A door directory as the current directory: the configuration names the
// list by a DOS name on drive C, which is this directory.
class ListToolTest : public ::testing::Test {
 protected:
  ListToolTest() : files(DosFiles::DriveMap{{'C', dir.Path()}}) {
    dir.Write("GATEWD1.CFG", "Sam Sysop\r\nC:\\DOORS\\GATE.LST\r\n\r\n1\r\n");
    ::mkdir((dir.Path() + "/doors").c_str(), 0755);
  }

  // The list as it is on disk ("doors/gate.lst" once created).
  std::string List() const { return dir.Read("doors/GATE.LST"); }

  struct Result {
    int status;
    std::string out, err;
  };
  Result Run(const std::vector<std::string>& args, const std::string& log = "", int giveUpMillis = 30000,
             const std::string& input = "") {
    std::ostringstream out, err;
    std::istringstream in(input);
    ListToolContext context{files, "tester", log, out, err, in, giveUpMillis, 5};
    const int status = runListTool(args, context);
    return {status, out.str(), err.str()};
  }

  test::TempDir dir;
  const DosFiles files;
};

TEST_F(ListToolTest, CommandsOnARealList) {
  // "Jos\x82" is José in code page 437.
  struct Step {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // err: the start of what is said there
    std::string list;      // the list's bytes afterwards
  };
  const std::string where = dir.Path() + "/doors/GATE.LST";
  const std::vector<Step> steps = {
      {{"count"}, 0, "0\n", "gatewd-list: no list at " + where + " yet (0 names)\n", ""},
      {{"show"}, 0, "", "gatewd-list: no list at", ""},
      {{"remove", "john smith"}, 1, "", "gatewd-list: John Smith is not on the list: no list at " + where + " yet\n", ""},
      {{"add", "john", "smith"}, 0, "John Smith added (record 1)\n", "gatewd-list: a new list at " + where + "\n",
       Records({"John Smith"})},
      {{"add", "  JOSé o'NEIL-smith  "}, 0, "José O'Neil-Smith added (record 2)\n", "",
       Records({"John Smith", "Jos\x82 O'Neil-Smith"})},
      {{"add", "JOHN SMITH"}, 0, "", "gatewd-list: John Smith is on the list already (record 1)\n",
       Records({"John Smith", "Jos\x82 O'Neil-Smith"})},
      {{"show"}, 0, "1  John Smith\n2  José O'Neil-Smith\n", "", Records({"John Smith", "Jos\x82 O'Neil-Smith"})},
      {{"count"}, 0, "2\n", "", Records({"John Smith", "Jos\x82 O'Neil-Smith"})},
      {{"check"}, 0, where + ": 2 records, sound\n", "", Records({"John Smith", "Jos\x82 O'Neil-Smith"})},
      {{"remove", "john SMITH"}, 0, "John Smith removed (was record 1)\n", "", Records({"Jos\x82 O'Neil-Smith"})},
      {{"remove", "John Smith"}, 1, "", "gatewd-list: John Smith is not on the list " + where + "\n",
       Records({"Jos\x82 O'Neil-Smith"})},
      {{"export"}, 0, "José O'Neil-Smith\n", "", Records({"Jos\x82 O'Neil-Smith"})},
      // The last name gone, the list goes, as after the menu's removal.
      {{"remove", "josé o'neil-smith"}, 0, "José O'Neil-Smith removed (was record 1)\n", "", ""},
  };
  for (const Step& step : steps) {
    const bool listThere = dir.Exists("doors/GATE.LST");
    std::vector<std::string> args = {"gatewd1.cfg"};
    args.insert(args.end(), step.args.begin(), step.args.end());
    const Result r = Run(args);
    const std::string what = step.args.front() + (step.args.size() > 1 ? " " + step.args[1] : "");
    EXPECT_EQ(r.status, step.status) << what;
    EXPECT_EQ(r.out, step.out) << what;
    EXPECT_EQ(r.err.substr(0, step.err.size()), step.err) << what;
    if (step.err.empty()) {
      EXPECT_EQ(r.err, "") << what;
    }
    EXPECT_EQ(List(), step.list) << what;
    if (step.list.empty() && !listThere) {
      EXPECT_FALSE(dir.Exists("doors/GATE.LST")) << what << ": made";
    }
  }
  EXPECT_FALSE(dir.Exists("doors/GATE.LST"));
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
}

TEST_F(ListToolTest, EveryRefusalHasItsStatusAndChangesNothing) {
  const std::string before = Records({"Ann Able", "Bob Baker"});
  dir.Write("doors/GATE.LST", before);
  dir.Write("SHORT.CFG", "Sam Sysop\r\nGATE.LST\r\n");
  dir.Write("NOLIST.CFG", "Sam Sysop\r\n\r\n\r\n1\r\n");
  dir.Write("NODIR.CFG", "Sam Sysop\r\nC:\\NOWHERE\\GATE.LST\r\n\r\n1\r\n");
  dir.Write("TOOLONG.TXT", "Cid Cole\nabcdefghij abcdefghij abcdefghij abcdef\n\ttab\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of what is said
  };
  const std::vector<Case> cases = {
      {{}, 2, "a configuration and a command"},
      {{"GATEWD1.CFG"}, 2, "a configuration and a command"},
      {{"GATEWD1.CFG", "frob"}, 2, "no such command: frob"},
      {{"GATEWD1.CFG", "add"}, 2, "add needs a name"},
      {{"GATEWD1.CFG", "remove"}, 2, "remove needs a name"},
      {{"GATEWD1.CFG", "import"}, 2, "import needs one file"},
      {{"GATEWD1.CFG", "import", "A", "B"}, 2, "import needs one file"},
      {{"GATEWD1.CFG", "count", "x"}, 2, "count takes nothing more"},
      {{"MISSING.CFG", "count"}, 2, "configuration MISSING.CFG: file not found"},
      {{"SHORT.CFG", "count"}, 2, "configuration SHORT.CFG: has fewer than four lines"},
      {{"NOLIST.CFG", "show"}, 2, "names no list (line 2 is empty)"},
      {{"NODIR.CFG", "add", "Cid Cole"}, 2, "path not found"},
      {{"GATEWD1.CFG", "add", "   "}, 2, "an empty name is never stored"},
      {{"GATEWD1.CFG", "add", std::string(36, 'x')}, 2, "is 36 characters long; a name takes at most 35"},
      {{"GATEWD1.CFG", "add", "Ann\tAble"}, 2, "holds control characters"},
      {{"GATEWD1.CFG", "add", "\xE6\x97\xA5\xE6\x9C\xAC"}, 2, "is not UTF-8 text that code page 437 can hold"},
      {{"GATEWD1.CFG", "add", "Jos\x82"}, 2, "is not UTF-8 text that code page 437 can hold"},
      {{"GATEWD1.CFG", "remove", "Cid Cole"}, 1, "Cid Cole is not on the list"},
      {{"GATEWD1.CFG", "import", "NOFILE.TXT"}, 2, "NOFILE.TXT: cannot be read"},
      {{"GATEWD1.CFG", "import", "TOOLONG.TXT"}, 2,
       "gatewd-list: line 2: \"abcdefghij abcdefghij abcdefghij abcdef\" is 39 characters long; a name takes at "
       "most 35\ngatewd-list: line 3: \"?tab\" holds control characters\ngatewd-list: nothing changed\n"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(List(), before) << what;
  }
  EXPECT_FALSE(dir.Exists("NOWHERE"));
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));

  // Another holder of the door's list lock: a change gives up and says so.
  RecordFile held = files.LockRecords("doors/gate.lst", [] {});
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"add", "Cid Cole"}, {"remove", "Ann Able"}}) {
    std::vector<std::string> full = {"GATEWD1.CFG"};
    full.insert(full.end(), args.begin(), args.end());
    const Result r = Run(full, "", 100);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("has been locked by another door for 0 s; nothing changed"), std::string::npos) << r.err;
    EXPECT_EQ(List(), before);
  }
  // Readers never wait for it.
  EXPECT_EQ(Run({"GATEWD1.CFG", "count"}).out, "2\n");
  held.Close();

  // The copy cannot be made in the current directory: the list stays.
  ::mkdir((dir.Path() + "/GATE-LST.TMP").c_str(), 0755);
  dir.Write("NAMES.TXT", "Cid Cole\n");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"remove", "Ann Able"}, {"import", "NAMES.TXT"}}) {
    const Result r = Run({"GATEWD1.CFG", args[0], args[1]});
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err.rfind("gatewd-list: the list's copy " + dir.Path() + "/GATE-LST.TMP: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("; the list " + dir.Path() + "/doors/GATE.LST is as it was\n"), std::string::npos) << r.err;
    EXPECT_EQ(List(), before) << args[0];
  }
}

TEST_F(ListToolTest, CheckNamesDamagedRecordsAndAPartSize) {
  // What an editor leaves: names a line, and a record with a NUL in it.
  const std::string text = "Ann Able\nBob Baker\r\nCid\n";
  dir.Write("doors/GATE.LST", Record("Dot Dunn") + text + std::string(35 - text.size(), ' ') +
                                  Record(std::string("Eve\0Eads", 8)) + "Fay");
  const Result r = Run({"GATEWD1.CFG", "check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "record 2: holds a line end\n"
            "record 3: holds control bytes\n"
            "size 108 bytes is not whole records of 35: 3 records and 3 bytes (the door counts 3)\n"
            "it looks like a text file of names, one a line: gatewd-list GATEWD1.CFG import " + dir.Path() +
                "/doors/GATE.LST makes records of it\n" + dir.Path() +
                "/doors/GATE.LST: 3 records, 2 damaged, size not whole records\n");
  // The export keeps every record one line: the line ends as glyphs.
  const Result exported = Run({"GATEWD1.CFG", "export"});
  EXPECT_EQ(exported.out, "Dot Dunn\nAnn Able◙Bob Baker♪◙Cid◙\nEve Eads\n");
  EXPECT_EQ(exported.err, "gatewd-list: 2 damaged records exported as glyphs; see gatewd-list GATEWD1.CFG check\n");
  // An add goes where the door's would (after the 3 records it counts) and says so.
  EXPECT_EQ(Run({"GATEWD1.CFG", "add", "Gus"}).err,
            "gatewd-list: the list was not whole records (108 bytes); see gatewd-list GATEWD1.CFG check\n");

  // A list an editor wrote is mended the way check says.
  dir.Write("doors/GATE.LST", "ann able\nBOB BAKER\n");
  const Result edited = Run({"GATEWD1.CFG", "check"});
  EXPECT_EQ(edited.status, 1);
  EXPECT_NE(edited.out.find("import " + dir.Path() + "/doors/GATE.LST makes records of it\n"), std::string::npos);
  EXPECT_EQ(Run({"GATEWD1.CFG", "import", dir.Path() + "/doors/GATE.LST"}).status, 0);
  EXPECT_EQ(List(), Records({"Ann Able", "Bob Baker"}));
  EXPECT_EQ(Run({"GATEWD1.CFG", "check"}).status, 0);
}

TEST_F(ListToolTest, ExportAndImportKeepAccentedNames) {
  // A sysop's file: a byte-order mark, CR LF, a blank line, a name twice in
  // two cases, names in any case, DOS's end of text after the last line.
  // Letters beyond A to Z keep their case, as in the door's comparison of
  // names.
  dir.Write("NAMES.TXT",
            "\xEF\xBB\xBFzoë ångström\r\nFRANÇOIS D'ARC\r\n\r\nmüller-lüdenscheid\r\nZOë åNGSTRöM\r\nñandú\n\x1a");
  dir.Write("doors/GATE.LST", Records({"Old Name"}));
  const Result imported = Run({"GATEWD1.CFG", "import", "NAMES.TXT"});
  EXPECT_EQ(imported.status, 0);
  EXPECT_EQ(imported.out, dir.Path() + "/doors/GATE.LST: 4 names (4 added, 1 removed)\n");
  EXPECT_EQ(imported.err,
            "gatewd-list: line 3: blank, left out\n"
            "gatewd-list: line 5: Zoë ångström again (line 1), left out\n");
  // Code page 437 in the records: ë 89h, å 86h, Ç 80h, ü 81h, ñ A4h, ú A3h.
  const std::string records =
      Records({"Zo\x89 \x86ngstr\x94m", "Fran\x80ois D'Arc", "M\x81ller-L\x81" "denscheid", "\xA4" "and\xA3"});
  EXPECT_EQ(List(), records);

  const Result exported = Run({"GATEWD1.CFG", "export"});
  EXPECT_EQ(exported.out, "Zoë ångström\nFranÇois D'Arc\nMüller-Lüdenscheid\nñandú\n");
  dir.Write("EXPORT.TXT", exported.out);
  dir.Write("doors/GATE.LST", "");
  const Result again = Run({"GATEWD1.CFG", "import", "-"}, "", 30000, exported.out);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(List(), records);
  // An import that adds nothing new and removes nothing.
  EXPECT_EQ(Run({"GATEWD1.CFG", "import", "EXPORT.TXT"}).out,
            dir.Path() + "/doors/GATE.LST: 4 names (0 added, 0 removed)\n");
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
}

TEST_F(ListToolTest, EachChangeIsOneLineOfTheCallLog) {
  const std::string log = dir.Path() + "/calls.log";
  const std::string where = dir.Path() + "/doors/GATE.LST";
  dir.Write("doors/GATE.LST", Records({"Ann Able"}));
  dir.Write("NAMES.TXT", "Ann Able\nBob Baker\nCid Cole\n");
  EXPECT_EQ(Run({"GATEWD1.CFG", "add", "josé"}, log).status, 0);
  EXPECT_EQ(Run({"GATEWD1.CFG", "remove", "ann able"}, log).status, 0);
  EXPECT_EQ(Run({"GATEWD1.CFG", "remove", "nobody"}, log).status, 1);  // no change, no line
  EXPECT_EQ(Run({"GATEWD1.CFG", "add", "José"}, log).status, 0);      // already there
  EXPECT_EQ(Run({"GATEWD1.CFG", "import", "NAMES.TXT"}, log).status, 0);
  std::istringstream lines(dir.Read("calls.log"));
  std::vector<std::string> texts;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_GT(line.size(), 20u) << line;
    EXPECT_EQ(line[4], '-') << line;  // "2026-12-23 18:47:27 "
    texts.push_back(line.substr(20));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "gatewd-list: José added to " + where + " by tester",
                       "gatewd-list: Ann Able removed from " + where + " by tester",
                       "gatewd-list: Ann Able added to " + where + " by tester",
                       "gatewd-list: Bob Baker added to " + where + " by tester",
                       "gatewd-list: Cid Cole added to " + where + " by tester",
                       "gatewd-list: José removed from " + where + " by tester",
                   }));

  // A log that cannot be written is said once, and the change is made.
  dir.Write("NAMES.TXT", "Dot Dunn\nEve Eads\n");
  const Result twice = Run({"GATEWD1.CFG", "import", "NAMES.TXT"}, dir.Path() + "/doors");
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.err, "gatewd-list: call log " + dir.Path() + "/doors: Is a directory\n");
  EXPECT_EQ(List(), Records({"Dot Dunn", "Eve Eads"}));
}

// A syslog that no logger answers is said once however many changes there
// are, and the changes are made.
TEST_F(ListToolTest, SyslogThatNoOneAnswersIsSaidOnce) {
  dir.Write("NAMES.TXT", "Ann Able\nBob Baker\n");
  std::ostringstream out, err;
  std::istringstream in;
  ListToolContext context{files, "tester", "syslog", out, err, in};
  context.syslogSocket = dir.Path() + "/nolog";
  EXPECT_EQ(runListTool({"GATEWD1.CFG", "import", "NAMES.TXT"}, context), 0);
  EXPECT_EQ(err.str(), "gatewd-list: call log syslog: no logger answers at " + context.syslogSocket +
                           ": No such file or directory\n");
  EXPECT_EQ(List(), Records({"Ann Able", "Bob Baker"}));
}

TEST_F(ListToolTest, RunAsRootTheNewListKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, as under sudo";
  dir.Write("doors/GATE.LST", Records({"Ann Able", "Bob Baker"}));
  dir.Write("NAMES.TXT", "Cid Cole\n");
  const std::string list = dir.Path() + "/doors/GATE.LST";
  ASSERT_EQ(::chown(list.c_str(), 4321, 4322), 0);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"remove", "Ann Able"}, {"import", "NAMES.TXT"}}) {
    EXPECT_EQ(Run({"GATEWD1.CFG", args[0], args[1]}).status, 0) << args[0];
    struct stat st;
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u) << args[0];
    EXPECT_EQ(st.st_gid, 4322u) << args[0];
  }
  EXPECT_EQ(List(), Records({"Cid Cole"}));
  // After its last name went, a list made anew belongs to its directory's
  // owner, the doors' account, not to root.
  ASSERT_EQ(::chown((dir.Path() + "/doors").c_str(), 4321, 4322), 0);
  EXPECT_EQ(Run({"GATEWD1.CFG", "remove", "Cid Cole"}).status, 0);
  ASSERT_FALSE(std::filesystem::exists(list));
  EXPECT_EQ(Run({"GATEWD1.CFG", "add", "Dot Dunn"}).status, 0);
  struct stat st;
  ASSERT_EQ(::stat(list.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

// An idle wait that takes real time, as a door's pauses do on the host.
class PausingPlatform : public fake::FakePlatform {
 public:
  void Idle() override {
    ::usleep(200);
    FakePlatform::Idle();
  }
};

TEST_F(ListToolTest, ADoorAddingAtTheSameMomentLosesNothing) {
  constexpr int kRounds = 60;
  std::vector<std::string> start, expected;
  for (int i = 0; i < kRounds; ++i) {
    start.push_back("Gone " + std::to_string(i));
    start.push_back("Kept " + std::to_string(i));
    expected.push_back("Kept " + std::to_string(i));
    expected.push_back("Door " + std::to_string(i));
    expected.push_back("Tool " + std::to_string(i));
  }
  dir.Write("doors/GATE.LST", Records(start));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t door = ::fork();
  if (door == 0) {
    // The moderator's add, as the door's menu makes it.
    PausingPlatform platform;
    platform.files = &files;
    Door d(platform);
    AccessList list(files, "C:\\DOORS\\GATE.LST");
    char go = 0;
    if (::read(ready[0], &go, 1) != 1) ::_exit(3);
    try {
      for (int i = 0; i < kRounds; ++i) {
        list.appendName([i] { return "Door " + std::to_string(i); }, d);
        ::usleep(300);
      }
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  ASSERT_GT(door, 0);
  ASSERT_EQ(::write(ready[1], "g", 1), 1);
  int failures = 0;
  for (int i = 0; i < kRounds; ++i) {
    failures += Run({"GATEWD1.CFG", "add", "tool " + std::to_string(i)}).status != 0;
    failures += Run({"GATEWD1.CFG", "remove", "gone " + std::to_string(i)}).status != 0;
  }
  int status = 0;
  ASSERT_EQ(::waitpid(door, &status, 0), door);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failures, 0);
  const std::string list = List();
  ASSERT_EQ(list.size() % kRecordSize, 0u);
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size(); at += kRecordSize)
    names.push_back(recordName(std::string_view(list).substr(at, kRecordSize)));
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace gw
