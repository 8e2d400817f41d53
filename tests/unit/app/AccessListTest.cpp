#include "app/AccessList.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Tables.h"
#include "fake/FakePlatform.h"
#include "platform/Dos.h"
#include "platform/Text.h"
#include "support/TempDir.h"

namespace gw {
namespace {

std::string Record(const std::string& name) { return (name + std::string(35, ' ')).substr(0, 35); }

TEST(AccessListCount, LengthOverRecordSizeToTheNearest) {
  struct {
    int64_t length, count;
  } const cases[] = {{0, 0}, {1, 0}, {17, 0}, {18, 1}, {34, 1}, {35, 1}, {52, 1}, {53, 2}, {70, 2}, {35 * 999 + 17, 999}};
  for (const auto& c : cases) EXPECT_EQ(recordCountForLength(c.length), c.count) << c.length;
}

TEST(AccessListCount, RecordNameDropsTrailingBlanksAndProperCases) {
  EXPECT_EQ(recordName(Record("john smith")), "John Smith");
  EXPECT_EQ(recordName(Record("  MARY-ANN o'neil")), "  Mary-Ann O'Neil");
  EXPECT_EQ(recordName(std::string(35, ' ')), "");
}

// The hint names the configuration as a shell takes it, so that it can be
// run as it stands from the door's directory.
TEST(AccessListDamage, HintNamesTheConfigurationAsAShellWord) {
  const ListDamage damage{true, false};
  struct {
    const char* config;
    const char* word;
  } const cases[] = {{"GATEWD1.CFG", "GATEWD1.CFG"},
                     {"/srv/bbs/door-1/gatewd1.cfg", "/srv/bbs/door-1/gatewd1.cfg"},
                     {"C:\\DOORS\\GATEWD1.CFG", "'C:\\DOORS\\GATEWD1.CFG'"},
                     {"MY DOOR.CFG", "'MY DOOR.CFG'"},
                     {"IT'S.CFG", "'IT'\\''S.CFG'"},
                     {"$(x).CFG", "'$(x).CFG'"}};
  for (const auto& c : cases)
    EXPECT_EQ(damage.text("GATEWD.LST", c.config),
              std::string("the list GATEWD.LST is damaged (its size is not a whole number of records): run "
                          "gatewd-list ") + c.word + " check")
        << c.config;
  EXPECT_EQ(ListDamage{}.text("GATEWD.LST", "GATEWD1.CFG"), "");
}

// The in-place compare agrees with recordName on records of the bytes that
// matter to it: blanks, separators, letters of both cases, others.
TEST(AccessListCount, InPlaceCompareAgreesWithRecordName) {
  const std::string alphabet = " .'-aAzZq\xe9";
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  auto record = [&] {
    std::string r(35, ' ');
    const size_t length = next() % 36;
    for (size_t i = 0; i < length; ++i) r[i] = alphabet[(next() >> 8) % alphabet.size()];
    return r;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string a = record();
    std::string b = a;
    b[(next() >> 8) % 35] = alphabet[(next() >> 8) % alphabet.size()];
    // An empty name matches nothing, a blank record included.
    const bool named = !recordName(a).empty();
    EXPECT_EQ(recordNameIs(a, recordName(a)), named) << a;
    EXPECT_EQ(recordNameIs(a, recordName(b)), named && recordName(a) == recordName(b)) << a << "|" << b;
  }
  EXPECT_FALSE(recordNameIs(Record("Ann"), "Ann "));
  EXPECT_FALSE(recordNameIs(Record("Ann"), std::string(36, 'A')));
}

class AccessListTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  DosFiles files;
  fake::FakePlatform platform;
  Door door{platform};

  // Five records of every kind of byte a list may hold.
  const std::vector<std::string> five = {Record("Ann Able"), Record("  Bob Baker"), std::string(35, 'C'),
                                         Record("D\x8e\x99rte \xff"), std::string(35, ' ')};
  static std::string Join(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += r;
    return out;
  }
  std::string WithoutThird() const { return Join({five[0], five[1], five[3], five[4]}); }
};

TEST_F(AccessListTest, ContainsComparesRecordNames) {
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> in, out;
  } const cases[] = {
      {"one byte", "x", {}, {"X", ""}},
      {"seventeen bytes", std::string(17, 'y'), {}, {"Y" + std::string(16, 'y'), ""}},  // no whole record
      // A one-word handle ("Ann " from a DORINFO1.DEF) is the name Ann.
      {"a partial record", "Ann" + std::string(17, ' '), {"Ann", "Ann "}, {" Ann"}},
      {"blanks kept in front", Record("  Bob") + Record("CAROL C"), {"  Bob", "Carol C"}, {"Bob", "CAROL C"}},
      // A blank record names no one: a caller without a name matches nothing.
      {"an empty record is no name", Record("") + Record("Dan"), {"Dan"}, {"", " "}},
      {"proper case", Record("mARY-ANN o'neil") + std::string(35, 'C'), {"Mary-Ann O'Neil", "C" + std::string(34, 'c')}, {}},
  };
  for (const auto& c : cases) {
    dir.Write("GATE.LST", c.bytes);
    AccessList list(files, "gate.lst");
    for (const std::string& name : c.in) EXPECT_TRUE(list.contains(name)) << c.what << ": " << name;
    for (const std::string& name : c.out) EXPECT_FALSE(list.contains(name)) << c.what << ": " << name;
  }
}

// The check's fast compare (the stored form first, then proper case only
// where a letter's case is all that differs) finds exactly what recordName
// finds: on records of blanks, separators, letters of both cases and bytes
// that differ from others by the case bit alone ("@" and "`", "." and 0Eh).
TEST_F(AccessListTest, ContainsAgreesWithRecordName) {
  const std::string alphabet = " .'-aAbBzZ@`\x0e\xe9";
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  auto text = [&](size_t most) {
    std::string r;
    const size_t length = next() % (most + 1);
    for (size_t i = 0; i < length; ++i) r += alphabet[(next() >> 8) % alphabet.size()];
    return r;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> records;
    for (int i = 0; i < 20; ++i) records.push_back(Record(text(35)));
    dir.Write("GATE.LST", Join(records));
    AccessList list(files, "GATE.LST");
    for (int i = 0; i < 20; ++i) {
      const std::string name = i < 10 ? recordName(records[static_cast<size_t>(i)]) : ProperCase(text(6));
      // The caller's name without its trailing blanks, as contains takes it.
      const std::string bare(TrimTrailingBlanks(name));
      bool want = false;
      for (const std::string& r : records) want = want || (!bare.empty() && recordName(r) == bare);
      EXPECT_EQ(list.contains(name), want) << '"' << name << '"';
    }
  }
}

TEST_F(AccessListTest, MissingListIsEmptyAndLeftBehindEmpty) {
  AccessList list(files, "LISTS\\GATE.LST");
  std::filesystem::create_directory("lists");
  EXPECT_FALSE(list.contains(""));
  EXPECT_TRUE(dir.Exists("lists/GATE.LST"));
  EXPECT_EQ(dir.Read("lists/GATE.LST"), "");
  EXPECT_EQ(list.countRecords(), 0);
}

TEST_F(AccessListTest, ListInAMissingDirectoryIsPathNotFound) {
  AccessList list(files, "NODIR\\GATE.LST");
  try {
    list.countRecords();
    FAIL();
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 76);
  }
}

// Lists longer than one block of reading, for the check, the view and the
// removal.
TEST_F(AccessListTest, ListsOfManyBlocks) {
  constexpr int kCount = 20000;
  std::string bytes;
  for (int i = 1; i <= kCount; ++i) bytes += Record("Name " + std::to_string(i));
  dir.Write("GATE.LST", bytes);
  AccessList list(files, "GATE.LST");
  for (const int i : {1, 999, 8192, 8193, 16385, kCount}) EXPECT_TRUE(list.contains("Name " + std::to_string(i))) << i;
  EXPECT_FALSE(list.contains("Name 20001"));
  ASSERT_EQ(list.open(), kCount);
  for (int i = 1; i <= kCount; ++i)
    if (list.readRecord(i) != std::string_view(bytes).substr((i - 1) * 35, 35)) ADD_FAILURE() << "record " << i;
  EXPECT_EQ(list.readRecord(3), Record("Name 3"));  // back to an earlier block
  list.close();
  for (const int i : {8193, 1, kCount}) {
    list.removeRecord("Name " + std::to_string(i), door);
    bytes.erase(bytes.find(Record("Name " + std::to_string(i))), 35);
    EXPECT_EQ(dir.Read("GATE.LST"), bytes) << i;
  }
}

TEST_F(AccessListTest, AppendNameAfterTheCountedRecords) {
  struct {
    const char* what;
    std::string before;
    int64_t number;
    std::string after;
  } const cases[] = {
      {"empty file", "", 1, Record("Eve Echo")},
      {"one stray byte is covered", "z", 1, Record("Eve Echo")},
      {"eighteen bytes count one record", std::string(18, 'q'), 2,
       std::string(18, 'q') + std::string(17, '\0') + Record("Eve Echo")},
      {"after two records", Record("A") + Record("B"), 3, Record("A") + Record("B") + Record("Eve Echo")},
  };
  for (const auto& c : cases) {
    dir.Write("GATE.LST", c.before);
    AccessList list(files, "GATE.LST");
    EXPECT_EQ(list.appendName([] { return std::string("Eve Echo"); }, door), c.number) << c.what;
    EXPECT_EQ(dir.Read("GATE.LST"), c.after) << c.what;
  }
  dir.Write("GATE.LST", "");
  AccessList(files, "GATE.LST").appendName([] { return std::string(40, 'L'); }, door);
  EXPECT_EQ(dir.Read("GATE.LST"), std::string(35, 'L'));  // cut at 35
}

// A disk that fills in the middle of an add (here a file-size limit, which
// lets a write go part of the way as a full disk does): the list is left as
// it was, not with part of the name, which would shift every later add.
TEST_F(AccessListTest, AnAddThatFailsLeavesNoPartOfTheName) {
  dir.Write("GATE.LST", Join({five[0], five[1]}));
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t room = 2 * kRecordSize + 20;
    const rlimit limit{room, room};
    setrlimit(RLIMIT_FSIZE, &limit);
    RecordFile list = files.OpenRecords("GATE.LST");
    try {
      appendRecord(list, list.Length(), "Bartholomew Fitzgerald-Smythe");
    } catch (const DosError&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail";
  EXPECT_EQ(dir.Read("GATE.LST"), Join({five[0], five[1]}));
}

// Two configurations of one door directory, each with its own list, and a
// removal on each at once: both copy through the directory's one copy
// file, the second waiting for the first, and each list keeps its own names.
TEST_F(AccessListTest, RemovalsOnTwoListsOfOneDirectoryEachKeepTheirOwn) {
  dir.Write("A.LST", Join({Record("Ann"), Record("Amy")}));
  dir.Write("B.LST", Join({Record("Xena"), Record("Yves"), Record("Zoe")}));
  int copied[2];
  ASSERT_EQ(pipe(copied), 0);
  const pid_t a = fork();
  if (a == 0) {
    fake::FakePlatform own;
    Door ownDoor{own};
    const bool removed = AccessList(files, "A.LST").removeRecord("Ann", ownDoor, [&] {
      (void)!write(copied[1], "a", 1);  // A's copy is written: B begins
      poll(nullptr, 0, 300);
    });
    _exit(removed ? 0 : 1);
  }
  char c;
  ASSERT_EQ(read(copied[0], &c, 1), 1);
  int bError = 0;
  try {
    EXPECT_TRUE(AccessList(files, "B.LST").removeRecord("Xena", door));
  } catch (const DosError& e) {
    bError = e.number;
  }
  int status = 0;
  waitpid(a, &status, 0);
  close(copied[0]);
  close(copied[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(bError, 0);
  EXPECT_EQ(dir.Read("A.LST"), Record("Amy"));
  EXPECT_EQ(dir.Read("B.LST"), Join({Record("Yves"), Record("Zoe")}));
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
}

// A list shared by door directories through a symbolic link: removing its
// last name removes the shared list, not the link, so the directories go
// on sharing it.
TEST_F(AccessListTest, LastRemovalThroughALinkEmptiesTheSharedList) {
  std::filesystem::create_directory("shared");
  dir.Write("shared/GATE.LST", Record("Ann"));
  ASSERT_EQ(symlink("shared/GATE.LST", "GATE.LST"), 0);
  EXPECT_TRUE(AccessList(files, "GATE.LST").removeRecord("Ann", door));
  EXPECT_FALSE(AccessList(files, "shared/GATE.LST").contains("Ann"));
  struct stat st {};
  ASSERT_EQ(lstat("GATE.LST", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a list of its own";
  AccessList(files, "GATE.LST").appendName([] { return std::string("Bob"); }, door);
  EXPECT_EQ(dir.Read("shared/GATE.LST"), Record("Bob"));
}

TEST_F(AccessListTest, ReadRecordWhileHeldOpen) {
  dir.Write("GATE.LST", Join(five));
  AccessList list(files, "GATE.LST");
  EXPECT_EQ(list.open(), 5);
  EXPECT_EQ(list.readRecord(2), five[1]);
  EXPECT_EQ(list.readRecord(5), five[4]);
  list.close();
  EXPECT_EQ(list.readRecord(1), five[0]);  // opens again when closed
  list.close();
}

TEST_F(AccessListTest, RemoveKeepsTheOthersInOrderByteForByte) {
  dir.Write("GATE.LST", Join(five));
  dir.Write("GATE-LST.TMP", "stale copy from an interrupted removal");
  AccessList list(files, "GATE.LST");
  ASSERT_EQ(list.open(), 5);  // the menu holds it open while it searches
  const uint64_t before = platform.idles;
  list.removeRecord(recordName(five[2]), door);
  EXPECT_GE(platform.idles - before, 36u);  // the pause
  EXPECT_EQ(dir.Read("GATE.LST"), WithoutThird());
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
  list.removeRecord("Ann Able", door);  // a second removal in a row
  EXPECT_EQ(dir.Read("GATE.LST"), Join({five[1], five[3], five[4]}));
}

TEST_F(AccessListTest, RemovingTheLastRecordDeletesTheList) {
  dir.Write("GATE.LST", Record("Only One"));
  AccessList list(files, "GATE.LST");
  list.removeRecord("Only One", door);
  EXPECT_FALSE(dir.Exists("GATE.LST"));
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
  EXPECT_EQ(list.countRecords(), 0);  // the next count creates it again, empty
  EXPECT_TRUE(dir.Exists("GATE.LST"));
}

TEST_F(AccessListTest, AListNamedLikeTheCopyIsNotDeletedAsAStaleCopy) {
  dir.Write("gate-lst.tmp", Join(five));
  AccessList(files, "GATE-LST.TMP").removeRecord(recordName(five[2]), door);
  EXPECT_EQ(dir.Read("gate-lst.tmp"), WithoutThird());
  EXPECT_FALSE(dir.Exists("GATE-LS2.TMP"));
}

// File services that stop the removal at their n-th call, as if the door
// were killed there.
class StoppingFiles : public DosFiles {
 public:
  mutable int calls = 0;
  int stopAt = 0;

  RecordFile OpenRecords(std::string_view name) const override {
    Step();
    return DosFiles::OpenRecords(name);
  }
  void AppendLine(std::string_view name, std::string_view text) const override {
    Step();
    DosFiles::AppendLine(name, text);
  }
  void Delete(std::string_view name) const override {
    Step();
    DosFiles::Delete(name);
  }
  void Rename(std::string_view from, std::string_view to) const override {
    Step();
    DosFiles::Rename(from, to);
  }
  void Replace(std::string_view from, std::string_view to) const override {
    Step();
    DosFiles::Replace(from, to);
  }
  RecordFile LockRecords(std::string_view name, const std::function<void()>& wait) const override {
    Step();
    return DosFiles::LockRecords(name, wait);
  }
  RecordFile CreateRecords(std::string_view name) const override {
    Step();
    return DosFiles::CreateRecords(name);
  }

 private:
  void Step() const {
    if (++calls == stopAt) throw DosError{kDeviceIoError};
  }
};

TEST_F(AccessListTest, RemovalStoppedAtAnyStepLeavesTheListWhole) {
  for (int stopAt = 1;; ++stopAt) {
    dir.Write("GATE.LST", Join(five));
    dir.Write("GATE-LST.TMP", "stale");
    StoppingFiles stopping;
    stopping.stopAt = stopAt;
    AccessList list(stopping, "GATE.LST");
    bool stopped = false;
    try {
      list.removeRecord(recordName(five[2]), door);
    } catch (const DosError&) {
      stopped = true;
    }
    ASSERT_TRUE(dir.Exists("GATE.LST")) << "stopped at call " << stopAt;
    const std::string now = dir.Read("GATE.LST");
    EXPECT_TRUE(now == Join(five) || now == WithoutThird()) << "stopped at call " << stopAt;
    if (!stopped) {
      EXPECT_EQ(now, WithoutThird());
      break;
    }
  }
}

TEST_F(AccessListTest, RemovalStoppedDuringThePauseKeepsTheOldList) {
  dir.Write("GATE.LST", Join(five));
  platform.idleLimit = platform.idles + 10;  // the fake's idle wait fails mid-pause
  EXPECT_THROW(AccessList(files, "GATE.LST").removeRecord(recordName(five[2]), door), std::runtime_error);
  EXPECT_EQ(dir.Read("GATE.LST"), Join(five));
  platform.idleLimit = UINT64_MAX;
  AccessList(files, "GATE.LST").removeRecord(recordName(five[2]), door);  // the next removal clears the stale copy
  EXPECT_EQ(dir.Read("GATE.LST"), WithoutThird());
}

// The copy is built in the current directory; a list on another file system
// still gets it whole.
TEST_F(AccessListTest, RemovalOnAnotherFileSystem) {
  const test::OtherFileSystemDir other;
  if (other.Path().empty()) GTEST_SKIP() << "no second file system";
  std::ofstream(other.Path() + "/gate.lst", std::ios::binary) << Join(five);
  AccessList list(files, other.Path() + "/GATE.LST");
  list.removeRecord(recordName(five[2]), door);
  EXPECT_EQ(other.Read("gate.lst"), WithoutThird());
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.Path()), {}), 1);
}

}  // namespace
}  // namespace gw
