// The moderator's menu: its screen, adding, removing and paging through the
// list, all through the caller's keys.
#include <fcntl.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include "RunFixture.h"
#include "fake/MemoryFiles.h"

namespace gw::test {
namespace {

// CentreText's form for an ANSI caller.
std::string Centred(const std::string& text) {
  return "\x1b[" + std::to_string((80 - static_cast<int>(text.size())) / 2 - 1) + "C" + text;
}

class Menu : public RunTest {
 protected:
  // The moderator calls; `keys` are the caller's, "e" to leave is added.
  ProgramExit Moderate(std::vector<std::string> keys, const std::string& mode = "1") {
    Write("GATEWD1.CFG", Config(mode));
    Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
    keys.push_back("e");
    CallerKeys(keys);
    return Run("GATEWD1.CFG /DORINFO1.DEF");
  }
  bool Sent(const std::string& text) const { return p.serial.sent.find(text) != std::string::npos; }
};

std::string MenuScreen(const std::string& count, const char* addLabel, const char* removeLabel) {
  return std::string(kAnsiClear) + "\r\n\r\n" + kWhite + "Hi " + kRed + "Sam" + kWhite + ";" +
         kReset + "\r\n \r\n" + kGreen + "Presently, there is " + kWhite + count + kGreen +
         " names in the list.\r\n \r\n" + kGreen + " 1" + kCyan + " - Add a name to the list " +
         addLabel + "\r\n \r\n" + kGreen + " 2" + kCyan + " - Remove a name from the list " +
         removeLabel + "\r\n \r\n" + kGreen + " V" + kCyan + "iew the list \r\n \r\n" + kGreen +
         " E" + kCyan + "xit the door.\r\n \r\n" + kRed + "Your selection: ";
}

struct ModeCase {
  const char* mode;
  const char* addLabel;
  const char* removeLabel;
};

class MenuScreenTest : public Menu, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MenuScreenTest, ShowsTheModeLabels) {
  const ModeCase& c = GetParam();
  CatchScreenAfter("Your selection: ");
  EXPECT_EQ(Moderate({}, c.mode).code, 0);
  EXPECT_TRUE(Sent(MenuScreen("0", c.addLabel, c.removeLabel))) << p.serial.sent;
  EXPECT_TRUE(p.process.calls.empty());
  ASSERT_TRUE(caught);
  const std::string one = std::string(" 1 - Add a name to the list ") + c.addLabel;
  ExpectRows(*caught, {{3, "Hi Sam;", 1, kAttrWhite},
                       {3, "Hi Sam;", 4, kAttrRed},
                       {3, "Hi Sam;", 7, kAttrWhite},
                       {5, "Presently, there is 0 names in the list.", 1, kAttrGreen},
                       {5, "Presently, there is 0 names in the list.", 21, kAttrWhite},
                       {7, one, 2, kAttrGreen},
                       {7, one, 3, kAttrCyan},
                       {9, std::string(" 2 - Remove a name from the list ") + c.removeLabel, 3, kAttrCyan},
                       {11, " View the list ", 2, kAttrGreen},
                       {13, " Exit the door.", 3, kAttrCyan},
                       {15, "Your selection: ", 1, kAttrRed}});
}

INSTANTIATE_TEST_SUITE_P(Modes, MenuScreenTest,
                         ::testing::Values(ModeCase{"1", "(Deny User Access)", "(Allow User Access)"},
                                           ModeCase{"2", "(Allow User Access)", "(Deny User Access)"}));

struct AddCase {
  const char* typed;
  const char* echoed;  // what the field shows
  const char* stored;  // the name as stored and confirmed
};

class AddTest : public Menu, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddTest, StoresTheNameInProperCase) {
  const AddCase& c = GetParam();
  EXPECT_EQ(Moderate({"1", std::string(c.typed) + "\r"}).code, 0);
  EXPECT_EQ(Read("GATEWD.LST"), Record(c.stored));
  EXPECT_TRUE(Sent(std::string("Name to add: ")));
  EXPECT_TRUE(Sent(c.echoed));
  EXPECT_TRUE(Sent(std::string("\r\n\r\n") + c.stored + " has been added to the list.\r\n"));
  EXPECT_TRUE(Sent(std::string("Presently, there is ") + kWhite + "1"));
}

INSTANTIATE_TEST_SUITE_P(Names, AddTest,
                         ::testing::Values(AddCase{"john smith", "JOHN SMITH", "John Smith"},
                                           AddCase{"mary-ann o'neil", "MARY-ANN O'NEIL", "Mary-Ann O'Neil"}));

// Enter at once, or blanks alone, is no name: nothing is stored and nothing
// said, as a removal of a name not on the list says nothing.
class EmptyAddTest : public Menu, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptyAddTest, StoresNothingAndSaysNothing) {
  Write("GATEWD.LST", Record("Ann"));
  EXPECT_EQ(Moderate({"1", std::string(GetParam()) + "\r"}).code, 0);
  EXPECT_EQ(Read("GATEWD.LST"), Record("Ann"));
  EXPECT_FALSE(Sent("has been added"));
  const size_t field = p.serial.sent.find("Name to add: ");
  ASSERT_NE(field, std::string::npos);
  // Straight back to the menu, which still counts one name.
  EXPECT_NE(p.serial.sent.find(std::string("\r\n") + kAnsiClear + "\r\n\r\n" + kWhite + "Hi ", field),
            std::string::npos);
  EXPECT_EQ(p.serial.sent.find("Presently, there is " + std::string(kWhite) + "2"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Names, EmptyAddTest, ::testing::Values("", "   "));

// A hold on the list as another node or account has it: a write lock of a
// node that may write, or the read lock any account that may read can take.
int HoldList(const char* name, short type) {
  const int fd = ::open(name, type == F_WRLCK ? O_RDWR : O_RDONLY);
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) ADD_FAILURE() << "cannot hold " << name;
  return fd;
}

// An add that meets another node's add or removal waits its turn in tick
// pauses, as a removal does: the door goes on idling (signals and all)
// instead of blocking, and the name is written once the lock is free.
TEST_F(Menu, AnAddWaitsItsTurnInPauses) {
  Write("GATEWD.LST", "");
  const int other = HoldList("GATEWD.LST", F_WRLCK);  // another node's hold on the list
  uint64_t addedAt = 0;
  p.onIdle = [&] {
    if (p.idles == 900) ::close(other);  // the name was typed at 800
    if (addedAt == 0 && Sent("has been added to the list.")) addedAt = p.idles;
  };
  EXPECT_EQ(Moderate({"1", "john smith\r"}).code, 0);
  EXPECT_EQ(Read("GATEWD.LST"), Record("John Smith"));
  EXPECT_GE(addedAt, 900u);
}

// A lock held for good (a reader's read lock, a stopped node's write lock)
// holds up neither the session nor the sysop: the wait runs the hot keys,
// so ALT-H ends the call at once, and it gives up after 30 seconds with
// error 70 in the add's or the removal's section. The list is untouched.
struct HeldCase {
  const char* name;
  short lock;         // F_RDLCK: a reader in this process; F_WRLCK: a stopped node
  const char* action; // "1" add, "2" remove
  bool hangUp;        // the sysop's ALT-H during the wait, else the give-up
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldLock : public Menu, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldLock, EndsTheWait) {
  const HeldCase& c = GetParam();
  const std::string list = Records({"Ann", "Bob"});
  Write("GATEWD.LST", list);
  int reader = -1;
  pid_t stopped = -1;
  if (c.lock == F_RDLCK) {
    reader = HoldList("GATEWD.LST", F_RDLCK);
  } else {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    stopped = ::fork();
    ASSERT_GE(stopped, 0);
    if (stopped == 0) {
      HoldList("GATEWD.LST", F_WRLCK);
      (void)::write(ready[1], "x", 1);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    char x;
    ASSERT_EQ(::read(ready[0], &x, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  // The name is typed at idle 800; the wait for the lock follows.
  if (c.hangUp) p.LocalScan(scan::kAltH, true, 900);
  const ProgramExit exit = Moderate({c.action, "ann\r"});
  if (stopped > 0) {
    ::kill(stopped, SIGKILL);
    ::waitpid(stopped, nullptr, 0);
  }
  if (reader >= 0) ::close(reader);

  EXPECT_EQ(Read("GATEWD.LST"), list);
  EXPECT_FALSE(Read("GATE-LST.TMP"));
  const unsigned section = std::string(c.action) == "1" ? 800 : 11500;
  if (c.hangUp) {
    EXPECT_EQ(exit.code, 1);
    EXPECT_EQ(exit.ending, Ending::kSysopHangUp);
    EXPECT_LT(p.idles, 900u + 100);  // at once, not after the give-up
    EXPECT_FALSE(Read("Gate-Wd.ERR"));
  } else {
    EXPECT_EQ(exit.code, 0);  // deny mode: a failure
    EXPECT_TRUE(Sent("Error 70 in line " + std::to_string(section) + "\r\n"));
    EXPECT_GE(p.clock.ticks, 18u * 3600 + 546);
    EXPECT_FALSE(Sent("has been added"));
    EXPECT_FALSE(Sent("has been removed"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Holds, HeldLock,
    ::testing::Values(HeldCase{"ReaderAddHangUp", F_RDLCK, "1", true},
                      HeldCase{"ReaderRemoveHangUp", F_RDLCK, "2", true},
                      HeldCase{"StoppedNodeAddHangUp", F_WRLCK, "1", true},
                      HeldCase{"StoppedNodeRemoveHangUp", F_WRLCK, "2", true},
                      HeldCase{"ReaderAddGivesUp", F_RDLCK, "1", false},
                      HeldCase{"StoppedNodeRemoveGivesUp", F_WRLCK, "2", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The removal's "please wait." is on its way to the caller before the
// removal's work begins (the lock, the copy), not only at its pause.
class WatchingLock : public DosFiles {
 public:
  std::function<void()> onLock;
  RecordFile LockRecords(std::string_view name, const std::function<void()>& wait) const override {
    onLock();
    return DosFiles::LockRecords(name, wait);
  }
};

TEST_F(Menu, RemovalSaysPleaseWaitBeforeItsWork) {
  Write("GATEWD.LST", Records({"Ann", "Bob"}));
  WatchingLock files;
  std::optional<bool> toldFirst;
  files.onLock = [&] {
    if (!toldFirst) toldFirst = Sent("please wait.");
  };
  p.files = &files;
  EXPECT_EQ(Moderate({"2", "ann\r"}).code, 0);
  EXPECT_EQ(toldFirst, true);
  EXPECT_EQ(Read("GATEWD.LST"), Record("Bob"));
}

// Another node removed the name while this one waited its turn: nothing
// more is said (no "has been removed"), as for a name never on the list.
TEST_F(Menu, NameRemovedMeanwhileSaysNothingMore) {
  Write("GATEWD.LST", Records({"Ann", "Bob"}));
  const int other = HoldList("GATEWD.LST", F_WRLCK);
  bool removedElsewhere = false;
  p.onIdle = [&] {
    if (removedElsewhere || !Sent("please wait.")) return;
    std::ofstream("GATEWD.LST", std::ios::binary | std::ios::trunc) << Record("Bob");
    ::close(other);
    removedElsewhere = true;
  };
  EXPECT_EQ(Moderate({"2", "ann\r"}).code, 0);
  EXPECT_TRUE(removedElsewhere);
  EXPECT_EQ(Read("GATEWD.LST"), Record("Bob"));
  const std::string wait = "please wait.\r\n";
  const size_t at = p.serial.sent.find(wait);
  ASSERT_NE(at, std::string::npos);
  // Straight back to the menu.
  EXPECT_EQ(p.serial.sent.substr(at + wait.size(), std::string(kAnsiClear).size()), kAnsiClear);
}

struct RemoveCase {
  const char* name;
  std::vector<std::string> before;
  std::vector<std::string> keys;
  std::vector<std::string> after;
  std::vector<std::string> removed;  // names announced as removed
  const char* lastCount;             // the count on the last menu shown
  bool fileGone;  // no list file after the last removal (the next menu makes it anew)
};

class RemoveTest : public Menu, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveTest, RemovesTheFirstMatchOnly) {
  const RemoveCase& c = GetParam();
  Write("GATEWD.LST", Records(c.before));
  std::optional<bool> gone;
  if (!c.removed.empty()) {
    const std::string last = c.removed.back() + " has been removed for the list.";
    p.onIdle = [this, &gone, last] {
      if (!gone && Sent(last)) gone = !Read("GATEWD.LST").has_value();
    };
  }
  EXPECT_EQ(Moderate(c.keys).code, 0);
  EXPECT_EQ(Read("GATEWD.LST"), Records(c.after));
  EXPECT_EQ(gone.value_or(false), c.fileGone);
  for (const std::string& name : c.removed) {
    EXPECT_TRUE(Sent(" \r\n" + Centred("Removing " + name + " from bad user file, please wait.") +
                     "\r\n \r\n" + Centred(name + " has been removed for the list.") + "\r\n"))
        << name;
  }
  const size_t shown = p.serial.sent.rfind("Presently, there is ");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_EQ(p.serial.sent.substr(shown + 20, 5 + std::string(c.lastCount).size()),
            std::string(kWhite) + c.lastCount);
  EXPECT_EQ(Sent("Removing "), !c.removed.empty());
  EXPECT_TRUE(Read("GATE-LST.TMP") == std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RemoveTest,
    ::testing::Values(
        RemoveCase{"StoredTwice", {"John Doe", "Bob", "John Doe"}, {"2", "JOHN doe\r"},
                   {"Bob", "John Doe"}, {"John Doe"}, "2", false},
        RemoveCase{"NotOnTheListThenOnIt", {"Ann", "Bob"}, {"2", "nobody\r", "2", "ann\r"},
                   {"Bob"}, {"Ann"}, "1", false},
        RemoveCase{"LastNameDeletesTheFile", {"Ann", "Bob"}, {"2", "bob\r", "2", "ann\r"},
                   {}, {"Bob", "Ann"}, "0", true}),
    [](const auto& info) { return std::string(info.param.name); });

std::string NameOf(int k) { return "Name" + std::string(k < 10 ? "0" : "") + std::to_string(k); }

struct ViewCase {
  int names;
  std::vector<std::string> answers;  // at each "Continue [Y/n]? "
  std::vector<std::pair<int, int>> pages;  // first and last record of each page shown
  bool closingLines;                       // "Press a key to continue" at the end
};

class ViewTest : public Menu, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewTest, PagesOfEighteen) {
  const ViewCase& c = GetParam();
  std::vector<std::string> names;
  for (int k = 1; k <= c.names; ++k) names.push_back(NameOf(k));
  Write("GATEWD.LST", Records(names));
  std::vector<std::string> keys = {"v"};
  keys.insert(keys.end(), c.answers.begin(), c.answers.end());
  if (c.closingLines) keys.push_back("x");
  EXPECT_EQ(Moderate(keys).code, 0);

  // The view runs from its clearing of the screen after the first menu's
  // prompt to the next menu.
  const std::string& sent = p.serial.sent;
  const size_t from = sent.find("Your selection: ") + 16;
  const size_t to = sent.find(kAnsiClear + std::string("\r\n\r\n") + kWhite + "Hi ", from);
  ASSERT_NE(to, std::string::npos);
  std::string view = sent.substr(from, to - from);
  const std::string prompt = std::string(kRed) + "Continue [Y/n]? " + kReset;
  std::vector<std::string> pages;
  for (size_t at; (at = view.find(prompt)) != std::string::npos; view.erase(0, at + prompt.size()))
    pages.push_back(view.substr(0, at));
  pages.push_back(view);

  ASSERT_EQ(pages.size(), c.answers.size() + 1);
  for (size_t i = 0; i < c.pages.size(); ++i) {
    std::string expect = std::string(kAnsiClear) + " \r\n";
    for (int k = c.pages[i].first; k <= c.pages[i].second; ++k)
      expect += Centred(kCyan + Record(NameOf(k))) + "\r\n";
    if (i + 1 == c.pages.size() && c.closingLines) expect += "\r\nPress a key to continue\r\n";
    EXPECT_EQ(pages[i], expect) << "page " << i + 1;
  }
  if (c.pages.size() < pages.size()) {
    EXPECT_EQ(pages.back(), "") << "the menu at once";
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ViewTest,
                         ::testing::Values(ViewCase{18, {}, {{1, 18}}, true},
                                           ViewCase{19, {"y"}, {{1, 18}, {19, 19}}, true},
                                           ViewCase{37, {"Y", "y"}, {{1, 18}, {19, 36}, {37, 37}}, true},
                                           ViewCase{19, {"n"}, {{1, 18}}, false}));

TEST_F(Menu, ViewPageOnTheScreen) {
  std::vector<std::string> names;
  for (int k = 1; k <= 19; ++k) names.push_back(NameOf(k));
  Write("GATEWD.LST", Records(names));
  CatchScreenAfter("Continue [Y/n]? ");
  EXPECT_EQ(Moderate({"v", "n"}).code, 0);
  ASSERT_TRUE(caught);
  // Every name starts in the same column, whatever its length.
  ExpectRows(*caught, {{1, " "},
                       {2, std::string(19, ' ') + Record(NameOf(1)), 20, kAttrCyan},
                       {19, std::string(19, ' ') + Record(NameOf(18)), 20, kAttrCyan},
                       {20, "Continue [Y/n]? ", 1, kAttrRed}});
}

// A list on a host path longer than DOS allowed is viewed and removed from
// like any other; it was "There isn't any list available." beside its count.
TEST_F(Menu, ListOnALongPathIsViewedAndRemovedFrom) {
  const std::string list = std::string(60, 'l') + "/GATEWD.LST";
  Write(list, Records({"Ann Able", "Bob Baker"}));
  Write("GATEWD1.CFG", Config("1", list));
  Write("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  CallerKeys({"v", " ", "2", "ann able\r", "e"});
  EXPECT_EQ(Run("GATEWD1.CFG /DORINFO1.DEF").code, 0);
  EXPECT_FALSE(Sent("There isn't any list available."));
  EXPECT_TRUE(Sent(Centred(std::string(kCyan) + Record("Bob Baker"))));
  EXPECT_EQ(Read(list), Record("Bob Baker"));
}

// A whole moderator's call on files in memory: the configuration, the drop
// file and the list are read and the list changed without the disk.
TEST_F(Menu, FilesInMemoryNeverTouchTheDisk) {
  fake::MemoryFiles files;
  files.Put("GATEWD1.CFG", Config("1"));
  files.Put("DORINFO1.DEF", Dorinfo("SAM", "SYSOP"));
  files.Put("GATEWD.LST", Records({"Ann Able", "Bob Baker"}));
  p.files = &files;
  CallerKeys({"1", "cid cole\r", "2", "ann able\r", "e"});
  EXPECT_EQ(Run("GATEWD1.CFG /DORINFO1.DEF").code, 0);
  EXPECT_EQ(files.Get("GATEWD.LST"), Records({"Bob Baker", "Cid Cole"}));
  EXPECT_EQ(files.Count(), 3u);  // the removal's copy has taken the list's place
  EXPECT_TRUE(DirEntries().empty());
  EXPECT_TRUE(Sent("Cid Cole has been added to the list."));
}

// Each change is one line for the call log, the moderator named; a name
// that was not there, or no name, is no change.
TEST_F(Menu, EachChangeIsOneLineOfTheCallLog) {
  Write("GATEWD.LST", Record("Ann Able"));
  EXPECT_EQ(Moderate({"1", "bad caller  \r", "2", "nobody\r", "1", "\r", "2", "ann able\r"}).code, 0);
  EXPECT_EQ(p.callLog, (std::vector<std::string>{
                           "moderator's menu: Bad Caller added to GATEWD.LST by Sam Sysop on COM1",
                           "moderator's menu: Ann Able removed from GATEWD.LST by Sam Sysop on COM1",
                       }));
  EXPECT_EQ(Read("GATEWD.LST"), Record("Bad Caller"));
  // A list named in UTF-8 comes into the line in code page 437, as the names.
  Write("GATEWD1.CFG", Config("1", "T\xc3\xbcren.LST"));
  CallerKeys({"1", "eve\r", "e"});
  EXPECT_EQ(Run("GATEWD1.CFG /DORINFO1.DEF").code, 0);
  EXPECT_EQ(p.callLog.back(), "moderator's menu: Eve added to T\x81ren.LST by Sam Sysop on COM1");
}

}  // namespace
}  // namespace gw::test
