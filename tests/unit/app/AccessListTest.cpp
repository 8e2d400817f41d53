#include "app/AccessList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake/FakePlatform.h"
#include "platform/Dos.h"
#include "unit/files/TempDir.h"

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

TEST_F(AccessListTest, LoadNamesOfEveryRecord) {
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
  } const cases[] = {
      {"one byte", "x", {}},
      {"seventeen bytes", std::string(17, 'y'), {}},  // too short for a record: empty
      {"a partial record", "Ann" + std::string(17, ' '), {"Ann"}},
      {"blanks kept in front", Record("  Bob") + Record("CAROL C"), {"  Bob", "CAROL C"}},
      {"an empty record counts", Record("") + Record("Dan"), {"", "Dan"}},
  };
  for (const auto& c : cases) {
    dir.Write("GATE.LST", c.bytes);
    EXPECT_EQ(AccessList(files, "gate.lst").loadNames(), c.names) << c.what;
  }
}

TEST_F(AccessListTest, MissingListIsEmptyAndLeftBehindEmpty) {
  AccessList list(files, "LISTS\\GATE.LST");
  std::filesystem::create_directory("lists");
  EXPECT_TRUE(list.loadNames().empty());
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

TEST_F(AccessListTest, LoadsPastNineHundredNinetyNine) {
  std::string bytes;
  for (int i = 1; i <= 1200; ++i) bytes += Record("Name " + std::to_string(i));
  dir.Write("GATE.LST", bytes);
  const std::vector<std::string> names = AccessList(files, "GATE.LST").loadNames();
  ASSERT_EQ(names.size(), 1200u);
  EXPECT_EQ(names[998], "Name 999");
  EXPECT_EQ(names[1199], "Name 1200");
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
    EXPECT_EQ(list.appendName([] { return std::string("Eve Echo"); }), c.number) << c.what;
    EXPECT_EQ(dir.Read("GATE.LST"), c.after) << c.what;
  }
  dir.Write("GATE.LST", "");
  AccessList(files, "GATE.LST").appendName([] { return std::string(40, 'L'); });
  EXPECT_EQ(dir.Read("GATE.LST"), std::string(35, 'L'));  // cut at 35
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
  list.removeRecord(3, door);
  EXPECT_GE(platform.idles - before, 36u);  // the pause
  EXPECT_EQ(dir.Read("GATE.LST"), WithoutThird());
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
  list.removeRecord(1, door);  // a second removal in a row
  EXPECT_EQ(dir.Read("GATE.LST"), Join({five[1], five[3], five[4]}));
}

TEST_F(AccessListTest, RemovingTheLastRecordDeletesTheList) {
  dir.Write("GATE.LST", Record("Only One"));
  AccessList list(files, "GATE.LST");
  list.removeRecord(1, door);
  EXPECT_FALSE(dir.Exists("GATE.LST"));
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
  EXPECT_EQ(list.countRecords(), 0);  // the next count creates it again, empty
  EXPECT_TRUE(dir.Exists("GATE.LST"));
}

TEST_F(AccessListTest, AListNamedLikeTheCopyIsNotDeletedAsAStaleCopy) {
  dir.Write("gate-lst.tmp", Join(five));
  AccessList(files, "GATE-LST.TMP").removeRecord(3, door);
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

 private:
  void Step() const {
    if (++calls == stopAt) throw DosError{57};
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
      list.removeRecord(3, door);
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
  EXPECT_THROW(AccessList(files, "GATE.LST").removeRecord(3, door), std::runtime_error);
  EXPECT_EQ(dir.Read("GATE.LST"), Join(five));
  platform.idleLimit = UINT64_MAX;
  AccessList(files, "GATE.LST").removeRecord(3, door);  // the next removal clears the stale copy
  EXPECT_EQ(dir.Read("GATE.LST"), WithoutThird());
}

// The copy is built in the current directory; a list on another file system
// still gets it whole.
TEST_F(AccessListTest, RemovalOnAnotherFileSystem) {
  const test::OtherFileSystemDir other;
  if (other.Path().empty()) GTEST_SKIP() << "no second file system";
  std::ofstream(other.Path() + "/gate.lst", std::ios::binary) << Join(five);
  AccessList list(files, other.Path() + "/GATE.LST");
  list.removeRecord(3, door);
  EXPECT_EQ(other.Read("gate.lst"), WithoutThird());
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.Path()), {}), 1);
}

}  // namespace
}  // namespace gw
