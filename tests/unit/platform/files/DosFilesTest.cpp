#include "platform/files/DosFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <functional>
#include <string>
#include <vector>

#include "platform/Dos.h"
#include "platform/Text.h"
#include "support/TempDir.h"

namespace gw {
namespace {

using test::TempDir;

int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DosError& e) {
    return e.number;
  }
  return 0;
}

class DosFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  DosFiles files{DosFiles::DriveMap{{'C', dir.Path()}}};
};

// ------------------------------------------------------------- resolution

struct ResolveCase {
  const char* dosName;
  const char* hostPath;  // relative to the test directory; "/" starts an absolute one
};

TEST_F(DosFilesTest, ResolvesNamesAsDosWould) {
  dir.Write("gatewd1.cfg", "");
  dir.Write("Bbs/Node1/DorInfo1.def", "");
  dir.Write("Both/abc", "");
  dir.Write("Both/ABC", "");
  const ResolveCase cases[] = {
      {"GATEWD1.CFG", "gatewd1.cfg"},
      {"gatewd1.cfg", "gatewd1.cfg"},
      {"BBS\\NODE1\\DORINFO1.DEF", "Bbs/Node1/DorInfo1.def"},
      {"bbs/node1\\dorinfo1.def", "Bbs/Node1/DorInfo1.def"},
      {"BBS\\\\NODE1\\DORINFO1.DEF", "Bbs/Node1/DorInfo1.def"},
      {"Both\\abc", "Both/abc"},  // an exact match wins over a case-insensitive one
      {"Both\\ABC", "Both/ABC"},
      {"BBS\\NEW.LST", "Bbs/NEW.LST"},  // created under the name as given
      {"NoDir\\Sub\\X.TXT", "NoDir/Sub/X.TXT"},
      {"C:\\BBS\\NODE1", "/Bbs/Node1"},  // the mapped drive
      {"c:bbs\\node1", "/Bbs/Node1"},
      // Trailing blanks and dots do not count, in any component.
      {"GATEWD1.CFG ", "gatewd1.cfg"},
      {"GATEWD1.CFG.", "gatewd1.cfg"},
      {"BBS  \\NODE1. \\DORINFO1.DEF  ", "Bbs/Node1/DorInfo1.def"},
      {"BBS\\NEW.LST ", "Bbs/NEW.LST"},
      {"NoDir \\X.TXT.", "NoDir/X.TXT"},
      {"..\\", ".."},
  };
  for (const ResolveCase& c : cases) {
    const std::string want = c.hostPath[0] == '/' ? dir.Path() + c.hostPath : c.hostPath;
    EXPECT_EQ(files.HostPath(c.dosName), want) << c.dosName;
  }
  EXPECT_EQ(files.HostPath("D:\\TMP"), "/tmp");  // an unmapped drive is the host root
  EXPECT_EQ(files.HostPath("\\TMP"), "/tmp");
}

// ------------------------------------------------------------- text files

struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(DosFilesTest, ReadsTextLinesThenRaisesInputPastEnd) {
  const std::string longLine(4095, 'x');  // its CR is the last byte of the first read
  const LinesCase cases[] = {
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"lf", "one\ntwo\n", {"one", "two"}},
      {"no end on the last line", "one\r\ntwo", {"one", "two"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"lone cr", "one\rtwo\r\n", {"one", "two"}},
      {"blanks kept", "  a b  \r\n", {"  a b  "}},
      {"ctrl-z ends the file", "one\r\n\x1Atwo\r\n", {"one"}},
      {"cr lf across reads", longLine + "\r\nnext\r\n", {longLine, "next"}},
      {"a line keeps its first 32,767 bytes", std::string(40000, 'a') + "\r\nnext\r\n",
       {std::string(32767, 'a'), "next"}},
      {"empty file", "", {}},
  };
  for (const LinesCase& c : cases) {
    dir.Write("T.TXT", c.bytes);
    TextFile f = files.OpenText("t.txt");
    for (const std::string& want : c.lines) {
      EXPECT_FALSE(f.AtEnd()) << c.name;
      EXPECT_EQ(f.ReadLine(), want) << c.name;
    }
    EXPECT_TRUE(f.AtEnd()) << c.name;
    EXPECT_EQ(ErrorOf([&] { f.ReadLine(); }), 62) << c.name;
  }
}

TEST_F(DosFilesTest, FailuresRaiseTheirErrorNumbers) {
  dir.Write("Sub/x", "");
  struct {
    const char* what;
    std::function<void()> action;
    int error;
  } const cases[] = {
      {"missing file", [&] { files.OpenText("NONE.TXT"); }, 53},
      {"missing directory", [&] { files.OpenText("NODIR\\NONE.TXT"); }, 76},
      {"empty name", [&] { files.OpenText(""); }, 64},
      {"record file in a missing directory", [&] { files.OpenRecords("NODIR\\LIST"); }, 76},
      {"bytes of a missing file", [&] { files.ReadBytes("NONE", 10); }, 53},
      {"reading a directory", [&] { files.OpenText("SUB").ReadLine(); }, 75},
      {"deleting a missing file", [&] { files.Delete("NONE"); }, 53},
      {"renaming a missing file", [&] { files.Rename("NONE", "OTHER"); }, 53},
      {"renaming onto an existing name", [&] { files.Rename("SUB\\X", "SUB"); }, 58},
      {"appending in a missing directory", [&] { files.AppendLine("NODIR\\LOG", "x"); }, 76},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.action), c.error) << c.what;
}

// A FIFO, a device or a directory is never read and never waited for: 75.
TEST_F(DosFilesTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", "zero"), 0);
  dir.Write("Sub/x", "");
  for (const char* name : {"FIFO", "ZERO", "SUB"}) {
    EXPECT_EQ(ErrorOf([&] { files.OpenText(name); }), 75) << name;
    EXPECT_EQ(ErrorOf([&] { files.ReadBytes(name, 127); }), 75) << name;
    EXPECT_EQ(ErrorOf([&] { files.OpenRecords(name); }), 75) << name;
    EXPECT_EQ(ErrorOf([&] { files.LockRecords(name, [] {}); }), 75) << name;
    EXPECT_EQ(ErrorOf([&] { files.AppendLine(name, "x"); }), 75) << name;
  }
}

TEST_F(DosFilesTest, UnreadableFileIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  dir.Write("LOCKED", "x");
  ::chmod("LOCKED", 0);
  EXPECT_EQ(ErrorOf([&] { files.OpenText("LOCKED"); }), 70);
}

TEST_F(DosFilesTest, ReadOnlyRecordFileServesForReading) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes every file";
  dir.Write("RO.LST", std::string(35, 'R'));
  ::chmod("RO.LST", 0444);
  RecordFile f = files.OpenRecords("ro.lst");
  EXPECT_EQ(f.Read(1), std::string(35, 'R'));
  EXPECT_EQ(ErrorOf([&] { f.Write(2, "x"); }), 70);
}

TEST_F(DosFilesTest, ReadsAtMostTheBytesAsked) {
  dir.Write("PCB.SYS", "0123456789");
  EXPECT_EQ(files.ReadBytes("pcb.sys", 4), "0123");
  EXPECT_EQ(files.ReadBytes("pcb.sys", 127), "0123456789");
}

// ----------------------------------------------------------- record files

TEST_F(DosFilesTest, RecordFileIsCreatedAndHoldsFixedRecords) {
  RecordFile f = files.OpenRecords("NEW.LST");
  EXPECT_TRUE(dir.Exists("NEW.LST"));
  EXPECT_EQ(f.Length(), 0);
  f.Write(1, "Short");
  f.Write(2, std::string(40, 'L'));  // cut at 35
  EXPECT_EQ(f.Length(), 70);
  EXPECT_EQ(f.Read(1), "Short" + std::string(30, ' '));
  EXPECT_EQ(f.Read(2), std::string(35, 'L'));
  EXPECT_EQ(f.Read(3), std::string(35, ' '));
  f.Close();
  EXPECT_EQ(dir.Read("NEW.LST"), "Short" + std::string(30, ' ') + std::string(35, 'L'));
}

TEST_F(DosFilesTest, PartialRecordReadsWithBlanks) {
  dir.Write("PART.LST", "Partial name");
  RecordFile f = files.OpenRecords("part.lst");
  EXPECT_EQ(f.Read(1), "Partial name" + std::string(23, ' '));
}

int OfdLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}

// An old-style whole-file lock, as the door once took: it means nothing to
// the list lock now. And a descriptor that may only read cannot take a
// write lock, so a reader cannot stand in for a changing node.
TEST_F(DosFilesTest, LockRecordsIsAWriteLock) {
  dir.Write("LIST", "old");
  const int reader = ::open("LIST", O_RDONLY);
  ASSERT_EQ(::flock(reader, LOCK_EX), 0);
  EXPECT_NE(OfdLock(reader, F_WRLCK), 0);
  int waits = 0;
  RecordFile locked = files.LockRecords("list", [&] { ++waits; });
  EXPECT_EQ(waits, 0);
  ::close(reader);
}

// A lock held elsewhere is waited for; a file replaced or deleted while
// waiting is not the one locked at the end, the file then named is.
TEST_F(DosFilesTest, LockRecordsWaitsAndLocksTheFileNamedAtTheEnd) {
  enum class Meanwhile { kNothing, kReplaced, kDeleted };
  for (const Meanwhile meanwhile : {Meanwhile::kNothing, Meanwhile::kReplaced, Meanwhile::kDeleted}) {
    dir.Write("LIST", "old");
    // A reader's read lock holds it up as a writer's lock would.
    const int other = ::open("LIST", O_RDONLY);
    ASSERT_EQ(OfdLock(other, F_RDLCK), 0);
    int waits = 0;
    RecordFile locked = files.LockRecords("list", [&] {
      if (++waits < 3) return;
      if (meanwhile == Meanwhile::kReplaced) {
        dir.Write("NEW", "new");
        std::filesystem::rename(dir.Path() + "/NEW", dir.Path() + "/LIST");
      }
      if (meanwhile == Meanwhile::kDeleted) std::filesystem::remove(dir.Path() + "/LIST");
      ::close(other);
    });
    EXPECT_EQ(waits, 3);
    const char* const want[] = {"old", "new", ""};
    char got[8] = {};
    EXPECT_EQ(locked.ReadAt(0, got, sizeof got), std::string(want[static_cast<int>(meanwhile)]).size());
    EXPECT_STREQ(got, want[static_cast<int>(meanwhile)]);
    // Held: another open file description cannot take it, not even to read.
    const int probe = ::open("LIST", O_RDONLY);
    EXPECT_NE(OfdLock(probe, F_RDLCK), 0);
    ::close(probe);
  }
}

// ------------------------------------------------- links planted by others

struct stat Lstat(const char* path) {
  struct stat st{};
  ::lstat(path, &st);
  return st;
}

// What the door creates for itself is created anew: a planted link (to a
// file, or dangling) is removed as the link it is, its target untouched.
TEST_F(DosFilesTest, CreateRecordsNeverThroughALink) {
  dir.Write("victim/secret", "secret");
  ASSERT_EQ(::symlink("victim/secret", "GATE-LST.TMP"), 0);
  ASSERT_EQ(::symlink("victim/made", "GATE-LS2.TMP"), 0);  // dangling
  for (const char* name : {"GATE-LST.TMP", "GATE-LS2.TMP"}) {
    RecordFile copy = files.CreateRecords(name);
    copy.Write(1, "attacker's bytes");
    copy.Close();
    EXPECT_TRUE(S_ISREG(Lstat(name).st_mode)) << name;
  }
  EXPECT_EQ(dir.Read("victim/secret"), "secret");
  EXPECT_FALSE(dir.Exists("victim/made"));
}

// The copy swapped for a link before it takes the list's place: neither the
// link's target nor the list changes.
TEST_F(DosFilesTest, ReplaceRefusesACopyThatIsALink) {
  dir.Write("secret", "secret");
  ::chmod("secret", 0600);
  dir.Write("list.dat", "old");
  ::chmod("list.dat", 0644);
  ASSERT_EQ(::symlink("secret", "GATE-LST.TMP"), 0);
  EXPECT_EQ(ErrorOf([&] { files.Replace("GATE-LST.TMP", "LIST.DAT"); }), 75);
  EXPECT_EQ(Lstat("secret").st_mode & 0777, 0600u);
  EXPECT_EQ(dir.Read("list.dat"), "old");
  EXPECT_TRUE(S_ISREG(Lstat("list.dat").st_mode));
}

// On another file system the copy beside the list is made anew: a link
// planted there is not written through.
TEST_F(DosFilesTest, ReplaceAcrossFileSystemsIgnoresAPlantedLink) {
  const test::OtherFileSystemDir other;
  if (other.Path().empty()) GTEST_SKIP() << "no second file system";
  dir.Write("victim", "precious");
  dir.Write("GATE-LST.TMP", "new list");
  std::ofstream(other.Path() + "/list.dat") << "old list";
  ASSERT_EQ(::symlink((dir.Path() + "/victim").c_str(), (other.Path() + "/GATE-LST.TMP").c_str()), 0);
  files.Replace("GATE-LST.TMP", other.Path() + "/LIST.DAT");
  EXPECT_EQ(other.Read("list.dat"), "new list");
  EXPECT_EQ(dir.Read("victim"), "precious");
  EXPECT_FALSE(std::filesystem::exists(other.Path() + "/GATE-LST.TMP"));
}

// A link of this account or root is written through; one of another
// account is not: appending fails with 75, a list reached through it serves
// for reading only, and a dangling one creates nothing.
TEST_F(DosFilesTest, WritesFollowOnlyTrustedLinks) {
  dir.Write("real.err", "");
  ASSERT_EQ(::symlink("real.err", "Own.ERR"), 0);
  files.AppendLine("OWN.ERR", "line");
  EXPECT_EQ(dir.Read("real.err"), "line\r\n");

  if (::geteuid() != 0) GTEST_SKIP() << "a link of another account needs root to make";
  dir.Write("victim", std::string(35, 'V'));
  for (const char* link : {"Gate-Wd.ERR", "FOREIGN.LST"}) ASSERT_EQ(::symlink("victim", link), 0);
  ASSERT_EQ(::symlink("made", "DANGLING.LST"), 0);
  for (const char* link : {"Gate-Wd.ERR", "FOREIGN.LST", "DANGLING.LST"}) ASSERT_EQ(::lchown(link, 65534, 65534), 0);
  EXPECT_EQ(ErrorOf([&] { files.AppendLine("GATE-WD.ERR", "line"); }), 75);
  RecordFile list = files.OpenRecords("FOREIGN.LST");
  EXPECT_EQ(list.Read(1), std::string(35, 'V'));
  EXPECT_EQ(ErrorOf([&] { list.Write(2, "x"); }), 70);
  EXPECT_EQ(ErrorOf([&] { files.LockRecords("FOREIGN.LST", [] {}); }), 75);
  EXPECT_EQ(ErrorOf([&] { files.OpenRecords("DANGLING.LST"); }), 53);
  EXPECT_EQ(dir.Read("victim"), std::string(35, 'V'));
  EXPECT_FALSE(dir.Exists("made"));
}

// ------------------------------------------------- append, rename, replace

TEST_F(DosFilesTest, AppendLineAddsCrLfLines) {
  files.AppendLine("Gate-Wd.ERR", "first");
  files.AppendLine("GATE-WD.ERR", "second");  // the same file, found without case
  EXPECT_EQ(dir.Read("Gate-Wd.ERR"), "first\r\nsecond\r\n");
}

TEST_F(DosFilesTest, RenameAndDelete) {
  dir.Write("old.txt", "data");
  files.Rename("OLD.TXT", "NEW.TXT");
  EXPECT_FALSE(dir.Exists("old.txt"));
  EXPECT_EQ(dir.Read("NEW.TXT"), "data");
  files.Delete("new.txt");
  EXPECT_FALSE(dir.Exists("NEW.TXT"));
}

TEST_F(DosFilesTest, ReplaceKeepsTheTargetsPermissions) {
  dir.Write("GATE-LST.TMP", "new");
  dir.Write("list.dat", "old");
  ::chmod("list.dat", 0640);
  files.Replace("GATE-LST.TMP", "LIST.DAT");
  EXPECT_EQ(dir.Read("list.dat"), "new");
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
  struct stat st;
  ASSERT_EQ(::stat("list.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DosFilesTest, ReplaceFollowsASymbolicLink) {
  dir.Write("real/list.dat", "old");
  ASSERT_EQ(::symlink("real/list.dat", "link.dat"), 0);
  dir.Write("GATE-LST.TMP", "new");
  files.Replace("GATE-LST.TMP", "LINK.DAT");
  EXPECT_EQ(dir.Read("real/list.dat"), "new");
  struct stat st;
  ASSERT_EQ(::lstat("link.dat", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The copy made beside the list keeps the list's permissions, and run as
// root its owner, as a rename on one file system keeps them.
TEST_F(DosFilesTest, ReplaceWorksAcrossFileSystems) {
  const test::OtherFileSystemDir other;
  if (other.Path().empty()) GTEST_SKIP() << "no second file system";
  dir.Write("GATE-LST.TMP", "new list");
  const std::string list = other.Path() + "/list.dat";
  std::ofstream(list) << "old list";
  ASSERT_EQ(::chmod(list.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(list.c_str(), 4321, 4322), 0);
  }
  files.Replace("GATE-LST.TMP", other.Path() + "/LIST.DAT");
  EXPECT_EQ(other.Read("list.dat"), "new list");
  EXPECT_FALSE(dir.Exists("GATE-LST.TMP"));
  EXPECT_FALSE(std::filesystem::exists(other.Path() + "/GATE-LST.TMP"));
  struct stat st;
  ASSERT_EQ(::stat(list.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
}

// ------------------------------------------------------------------ FEXIST

TEST_F(DosFilesTest, FexistSearchesLikeDos) {
  dir.Write("gatewd1.cfg", "");
  dir.Write(".hidden", "");
  dir.Write("NOEXT", "");
  dir.Write("Bbs/DorInfo1.def", "");
  const std::string long64 = std::string(60, 'n') + ".dat";
  dir.Write(long64, "");
  dir.Write(long64 + "x", "");
  struct {
    std::string name;
    bool found;
  } const cases[] = {
      {"GATEWD1.CFG", true},
      {"*.CFG", true},
      {"GATE?D1.*", true},
      {"G*1.C?G", true},
      {".H*", true},  // hidden files count
      {"NOEXT.*", true},
      {"*.*", true},
      {"BBS\\DORINFO?.DEF", true},
      {"C:\\BBS\\DORINFO1.DEF", true},
      {"BBS", false},  // a directory is no file
      {"MISSING.CFG", false},
      {"NODIR\\*.*", false},
      {"GATEWD1.CF", false},
      {"GATEWD1.CFG  ", true},  // trailing blanks and dots do not count
      {"BBS \\DORINFO1.DEF.", true},
      {"*.CFG ", true},
      {"BBS\\", false},
      {"", false},
      {long64, true},
      {long64 + "x", false},  // 65 characters
  };
  for (const auto& c : cases) EXPECT_EQ(files.FEXIST(c.name), c.found) << c.name;
}

// The last removal deletes the list where a link of the door's account or
// root's leads; another account's link is only a name, and goes itself.
TEST_F(DosFilesTest, DeleteListFollowsOnlyATrustedLink) {
  dir.Write("shared/GATE.LST", "x");
  ASSERT_EQ(::symlink("shared/GATE.LST", "OWN.LST"), 0);
  files.DeleteList("OWN.LST");
  EXPECT_FALSE(std::filesystem::exists("shared/GATE.LST"));
  EXPECT_TRUE(std::filesystem::is_symlink("OWN.LST"));
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a link of another account";
  dir.Write("shared/GATE.LST", "x");
  ASSERT_EQ(::symlink("shared/GATE.LST", "PLANTED.LST"), 0);
  ASSERT_EQ(::lchown("PLANTED.LST", 65534, 65534), 0);
  files.DeleteList("PLANTED.LST");
  EXPECT_TRUE(std::filesystem::exists("shared/GATE.LST"));
  EXPECT_FALSE(std::filesystem::is_symlink("PLANTED.LST"));
}

// The test before a read: the name as the door opens it, any case, and a
// host path of any length (FEXIST's 64 characters are DOS's).
TEST_F(DosFilesTest, ExistsFindsWhatTheDoorWouldOpen) {
  const std::string deep = std::string(40, 'd') + "/" + std::string(40, 'e');
  dir.Write(deep + "/door32.sys", "");
  dir.Write("Bbs/DorInfo1.def", "");
  struct {
    std::string name;
    bool found;
  } const cases[] = {
      {deep + "/door32.sys", true},
      {AsciiUpper(deep) + "\\DOOR32.SYS", true},
      {dir.Path() + "/" + deep + "/door32.sys", true},
      {"BBS\\DORINFO1.DEF", true},
      {"BBS", false},  // a directory is no file
      {"BBS\\*.DEF", false},  // no wildcards
      {deep + "/missing.sys", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(files.Exists(c.name), c.found) << c.name;
}

}  // namespace
}  // namespace gw
