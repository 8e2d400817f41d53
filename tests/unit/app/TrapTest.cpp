// The error trap: the section each failure is reported in, the banner on
// both screens, the log line, and a trap that cannot write its log.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "RunFixture.h"
#include "app/AccessList.h"
#include "app/ErrorTrap.h"
#include "app/ModeratorMenu.h"
#include "platform/Keyboard.h"

namespace gw::test {
namespace {

std::string Banner(const std::string& number, const std::string& line) {
  return "\r\n\r\n\r\n<ERROR><ERROR><ERROR><ERROR><ERROR><ERROR><ERROR>\r\n"
         "Please notify SYSOP: Pgm failure in Gate-Wd\r\n"
         "Error " + number + " in line " + line + "\r\n\r\n";
}

struct LogCase {
  int number;
  unsigned line;
  DateTime when;
  const char* expect;
};

TEST(ErrorLogLine, FieldsAndSpacing) {
  const LogCase cases[] = {
      {53, 200, {2026, 12, 22, 21, 5, 9}, "Gate-Wd ERROR  53  AT LINE  200  ON 12-22-2026 AT 21:05:09"},
      {5, 0, {1999, 1, 2, 3, 4, 5}, "Gate-Wd ERROR  5  AT LINE  0  ON 01-02-1999 AT 03:04:05"},
      {90, 14000, {2027, 10, 31, 0, 0, 0}, "Gate-Wd ERROR  90  AT LINE  14000  ON 10-31-2027 AT 00:00:00"},
      {-1, 11900, {2026, 6, 7, 23, 59, 59}, "Gate-Wd ERROR -1  AT LINE  11900  ON 06-07-2026 AT 23:59:59"},
  };
  for (const LogCase& c : cases) EXPECT_EQ(errorLogLine(c.number, c.line, c.when), c.expect);
}

// The trap reads the section once the stack has unwound: a failure must
// leave it where the failure arose, a step that returns gives it back.
TEST(RunSection, KeptByAFailureGivenBackByAReturn) {
  RunState run;
  gw::Section menu(run, section::kClosing);
  { gw::Section add(run, section::kAddName); }
  EXPECT_EQ(run.section, section::kClosing);
  try {
    gw::Section removal(run, section::kViewClose);
    removal.enter(section::kRemoveName);
    throw DosError{kFileNotFound};
  } catch (const DosError&) {
  }
  EXPECT_EQ(run.section, section::kRemoveName);
}

struct SectionCase {
  const char* name;
  std::optional<std::string> config;  // nullopt: no configuration file
  const char* first;                  // the caller, on COM1
  const char* last;
  const char* tail;
  bool sysopShell;  // the sysop's ALT-J at the menu, with a shell that cannot start
  int number;
  unsigned line;
  const char* before;  // what the caller is sent right before the banner; empty: anything
};

class Section : public RunTest, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(Section, ReportedAndLogged) {
  const SectionCase& c = GetParam();
  if (c.config) Write("GATEWD1.CFG", *c.config);
  Write("GATEWD.LST", Record("John Doe"));
  Write("DORINFO1.DEF", Dorinfo(c.first, c.last));
  if (c.sysopShell) {
    p.process.shellError = 5;
    p.LocalScan(scan::kAltJ, true, 300);
  }

  const ProgramExit exit = Run(c.tail);

  EXPECT_EQ(exit.code, 0);
  EXPECT_EQ(exit.message, "");
  const std::string banner = Banner(std::to_string(c.number), std::to_string(c.line));
  EXPECT_TRUE(p.serial.sent.ends_with(std::string(c.before) + banner + kReset)) << p.serial.sent;
  EXPECT_EQ(Read("Gate-Wd.ERR"), "Gate-Wd ERROR  " + std::to_string(c.number) + "  AT LINE  " +
                                     std::to_string(c.line) + "  ON 12-22-2026 AT 21:05:09\r\n");
  EXPECT_TRUE(p.process.calls.empty() || c.sysopShell);
}

const std::string kDeny = Config("1");

INSTANTIATE_TEST_SUITE_P(
    Failures, Section,
    ::testing::Values(
        SectionCase{"MissingConfig", std::nullopt, "JOHN", "DOE", "GATEWD1.CFG /DORINFO1.DEF", false, 53, 200, ""},
        SectionCase{"ShortConfig", "Sam Sysop\r\nGATEWD.LST\r\nspare\r\n", "JOHN", "DOE",
                    "GATEWD1.CFG /DORINFO1.DEF", false, 62, 200, ""},
        SectionCase{"SlashFirst", kDeny, "JOHN", "DOE", "/DORINFO1.DEF", false, 5, 200, ""},
        SectionCase{"SlashSecond", kDeny, "JOHN", "DOE", "X/DORINFO1.DEF", false, 64, 200, ""},
        SectionCase{"ListDirectoryMissing", Config("1", "NODIR\\GATEWD.LST"), "JOHN", "DOE",
                    "GATEWD1.CFG /DORINFO1.DEF", false, 76, 400, "verify your access.\r\n \r\n"},
        // After the pause and the list, before any verdict line.
        SectionCase{"InvalidModeInTheCheck", Config("3"), "JOHN", "DOE", "GATEWD1.CFG /DORINFO1.DEF",
                    false, 90, 600, "verify your access.\r\n \r\n"},
        SectionCase{"ListDirectoryMissingInTheMenu", Config("1", "NODIR\\GATEWD.LST"), "SAM", "SYSOP",
                    "GATEWD1.CFG /DORINFO1.DEF", false, 76, 700, "verify your access.\r\n \r\n"},
        // Option 1's text goes out without its label.
        SectionCase{"InvalidModeInTheMenu", Config("Deny"), "SAM", "SYSOP", "GATEWD1.CFG /DORINFO1.DEF",
                    false, 90, 700, " - Add a name to the list "},
        // A failure inside the framework is reported in line 0.
        SectionCase{"ShellCannotStart", kDeny, "SAM", "SYSOP", "GATEWD1.CFG /DORINFO1.DEF", true, 5, 0,
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, BannerOnTheSysopsScreen) {
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  EXPECT_EQ(Run("GATEWD1.CFG /DORINFO1.DEF").code, 0);
  ExpectRows(p.console.screen, {{1, ""},
                                {3, ""},
                                {4, "<ERROR><ERROR><ERROR><ERROR><ERROR><ERROR><ERROR>"},
                                {5, "Please notify SYSOP: Pgm failure in Gate-Wd"},
                                {6, "Error 53 in line 200"},
                                {7, ""}});
}

// The log cannot be written: the banner still shows, and the sysop's
// terminal gets the trap's own failure once the door has ended.
TEST_F(RunTest, TrapThatCannotLog) {
  std::filesystem::create_directory("Gate-Wd.ERR");
  Write("DORINFO1.DEF", Dorinfo("JOHN", "DOE"));
  const ProgramExit exit = Run("GATEWD1.CFG /DORINFO1.DEF");
  EXPECT_EQ(exit.code, 0);
  EXPECT_EQ(exit.message, "GateWd: error 75 in line 14000 while logging error 53 in line 200");
  EXPECT_TRUE(p.serial.sent.ends_with(Banner("53", "200") + kReset));
}

// The removal's own steps, with the file operation that fails. kOpen: the
// copy's creation; kSync: the copy's descriptor is swapped for /dev/null,
// which takes every write and fails the sync (57).
class FailingFiles : public DosFiles {
 public:
  enum class Fail { kOpen, kReplace, kDelete, kSync };
  FailingFiles(Fail fail, std::string name) : fail_(fail), name_(std::move(name)) {}
  RecordFile CreateRecords(std::string_view name) const override {
    if (fail_ == Fail::kOpen && name == name_) throw DosError{61};
    RecordFile file = DosFiles::CreateRecords(name);
    if (fail_ == Fail::kSync) SwapForNull(name);
    return file;
  }
  void Replace(std::string_view from, std::string_view to) const override {
    if (fail_ == Fail::kReplace) throw DosError{61};
    DosFiles::Replace(from, to);
  }
  void Delete(std::string_view name) const override {
    if (fail_ == Fail::kDelete && name == name_) throw DosError{61};
    DosFiles::Delete(name);
  }

 private:
  // Finds the descriptor open on `name` in this directory.
  static void SwapForNull(std::string_view name) {
    const std::string want = std::filesystem::current_path() / std::string(name);
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(e.path(), ec) != want) continue;
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, std::stoi(e.path().filename().string()));
      ::close(null);
      return;
    }
    ADD_FAILURE() << "no descriptor on " << name;
  }

  Fail fail_;
  std::string name_;
};

struct RemovalCase {
  FailingFiles::Fail fail;
  const char* failing;  // the file the failing operation is on
  const char* list;
  std::vector<std::string> names;
  const char* stale;    // a copy left from an earlier removal, deleted before the copying
  unsigned line;
};

TEST_F(RunTest, RemovalFailureSections) {
  // A list called GATE-LST.TMP is copied through GATE-LS2.TMP.
  const RemovalCase cases[] = {
      {FailingFiles::Fail::kOpen, "GATE-LST.TMP", "GATEWD.LST", {"Ann", "Bob"}, "GATE-LST.TMP",
       section::kRemoveName},
      {FailingFiles::Fail::kReplace, "", "GATEWD.LST", {"Ann", "Bob"}, "GATE-LST.TMP",
       section::kReplaceList},
      {FailingFiles::Fail::kOpen, "GATE-LS2.TMP", "GATE-LST.TMP", {"Ann", "Bob"}, "GATE-LS2.TMP",
       section::kRemoveName},
      {FailingFiles::Fail::kDelete, "GATE-LST.TMP", "GATE-LST.TMP", {"Bob"}, nullptr,
       section::kReplaceList},
      // The copy's close after the copying loop belongs to the replacement.
      {FailingFiles::Fail::kSync, "GATE-LST.TMP", "GATEWD.LST", {"Ann", "Bob"}, nullptr,
       section::kReplaceList},
  };
  for (const RemovalCase& c : cases) {
    for (const char* copy : {kListCopyName, kOtherListCopyName}) std::filesystem::remove(copy);
    Write(c.list, Records(c.names));
    if (c.stale) Write(c.stale, "stale");
    Door door(p);
    const DoorSession session = noDropFileSession();
    const ColourStrings colours = fillColourStrings("1");
    int linkMode = kLinkFossil, flow = 2, irq = 0;
    door.DoorInit(fillDoorMessages(session, colours), fillDoorSettings(), linkMode, flow, irq);
    const ModeratorConfig config{"Sam Sysop", c.list, "", "1"};
    RunState run{true};
    const FailingFiles files(c.fail, c.failing);
    p.files = &files;
    Moderation m{p, door, session, colours, config, run};
    for (char ch : std::string("bob\r")) p.LocalKey(ch);

    EXPECT_THROW(removeName(m), DosError) << c.list << " " << c.failing;
    EXPECT_EQ(run.section, c.line) << c.list << " " << c.failing;
    EXPECT_EQ(Read(c.list), Records(c.names));  // the list is never lost
  }
  p.files = &p.hostFiles;
}

// Files that fail under a whole run: the moderator's removal cannot put the
// copy in place; the trap reports it and logs through the same files.
TEST_F(RunTest, FilesThatFailThroughTheWholeRun) {
  Write("GATEWD1.CFG", Config("1"));
  Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  Write("GATEWD.LST", Records({"Ann", "Bob"}));
  const FailingFiles files(FailingFiles::Fail::kReplace, "");
  p.files = &files;
  CallerKeys({"2", "bob\r"});
  const ProgramExit exit = Run("GATEWD1.CFG /DORINFO1.DEF");
  p.files = &p.hostFiles;
  EXPECT_EQ(exit.code, 0);
  EXPECT_TRUE(p.serial.sent.ends_with(Banner("61", "11900") + kReset)) << p.serial.sent;
  EXPECT_EQ(Read("Gate-Wd.ERR"), "Gate-Wd ERROR  61  AT LINE  11900  ON 12-22-2026 AT 21:05:09\r\n");
  EXPECT_EQ(Read("GATEWD.LST"), Records({"Ann", "Bob"}));
}

}  // namespace
}  // namespace gw::test
