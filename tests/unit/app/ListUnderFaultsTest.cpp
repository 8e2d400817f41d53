// The access list under real faults. A door killed (SIGKILL) at any file
// step of an add or a removal leaves the list byte for byte the old one or
// the new one, and the next removal clears the copy it left behind. Readers
// running the view's reading while another process removes and adds never
// see the list missing or short. Several doors adding and removing at once
// through the moderator's menu lose no name. The check of a list of a
// million records holds no copy of it.
//
// The kill points are the system calls that change files (open for writing,
// write, sync, rename, delete, close ...), counted in a child process under
// ptrace and killed on entry to the i-th: the call never runs, nothing in
// the child unwinds, exactly as when the machine's operator kills a door.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__aarch64__)
#include <elf.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/AccessList.h"
#include "app/GateWd.h"
#include "fake/FakePlatform.h"
#include "platform/Dos.h"
#include "platform/Text.h"
#include "support/TempDir.h"

// The heap of this test program, counted for the memory proof: the bytes in
// use and the highest mark since the last reset.
namespace {
std::atomic<size_t> heapInUse{0};
std::atomic<size_t> heapPeak{0};
}  // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const size_t now = heapInUse += malloc_usable_size(p);
  size_t peak = heapPeak;
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  heapInUse -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace gw {
namespace {

constexpr const char* kList = "GATE.LST";

std::string Record(const std::string& name) { return (name + std::string(kRecordSize, ' ')).substr(0, kRecordSize); }

const std::vector<std::string> kNames = {"Ann Able", "Bob Baker", "Cid Cole", "Dot Dunn", "Eve Eads"};

std::string Records(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += Record(n);
  return out;
}

// The system call a stopped child is entering, and its first three arguments.
struct Syscall {
  long number;
  unsigned long long args[3];
};

bool ReadSyscall(pid_t pid, Syscall& call) {
#if defined(__x86_64__)
  user_regs_struct regs;
  if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return false;
  call = {static_cast<long>(regs.orig_rax), {regs.rdi, regs.rsi, regs.rdx}};
  return true;
#elif defined(__aarch64__)
  user_regs_struct regs;
  iovec io{&regs, sizeof regs};
  if (::ptrace(PTRACE_GETREGSET, pid, NT_PRSTATUS, &io) != 0) return false;
  call = {static_cast<long>(regs.regs[8]), {regs.regs[0], regs.regs[1], regs.regs[2]}};
  return true;
#else
  (void)pid;
  (void)call;
  return false;
#endif
}

bool OpensForWriting(unsigned long long flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

// A step that changes a file or its directory entry.
bool ChangesFiles(const Syscall& c) {
  switch (c.number) {
#ifdef SYS_open
    case SYS_open: return OpensForWriting(c.args[1]);
#endif
#ifdef SYS_creat
    case SYS_creat:
#endif
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
#ifdef SYS_chmod
    case SYS_chmod:
#endif
#ifdef SYS_renameat2
    case SYS_renameat2:
#endif
#ifdef SYS_renameat
    case SYS_renameat:
#endif
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_unlinkat:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_ftruncate:
    case SYS_fchmod:
    case SYS_fchmodat:
    case SYS_close:
      return true;
    case SYS_openat: return OpensForWriting(c.args[2]);
    default: return false;
  }
}

enum class Op { kAdd, kRemove };
constexpr const char* kRemoved = "Cid Cole";  // record 3
const char* const kAdded = "New Name";

// Runs `op` on the list in a child traced from here, and kills it on entry
// to its `killAt`-th file-changing system call. Gives false when the
// operation finished before reaching it.
bool RunKilledAt(Op op, int killAt) {
  fake::FakePlatform platform;
  Door door(platform);
  const DosFiles files;
  AccessList list(files, kList);
  const pid_t pid = ::fork();
  if (pid < 0) ADD_FAILURE() << "fork";
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
    ::raise(SIGSTOP);
    try {
      if (op == Op::kAdd)
        list.appendName([] { return std::string(kAdded); }, door);
      else
        list.removeRecord(kRemoved, door);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int steps = 0;
  bool entering = true;
  int signal = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    signal = 0;
    if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // not ours: pass it on
      continue;
    }
    Syscall call{};
    if (entering && ReadSyscall(pid, call) && ChangesFiles(call) && ++steps == killAt) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return true;
    }
    entering = !entering;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation failed in the child";
  return false;
}

// The list's bytes; empty when it is missing.
std::string ReadList(const test::TempDir& dir) { return dir.Exists(kList) ? dir.Read(kList) : ""; }

// Records of `kept` that `list` no longer holds at a record boundary.
int Lost(const std::vector<std::string>& kept, const std::string& list) {
  int lost = 0;
  for (const std::string& name : kept) {
    bool found = false;
    for (size_t at = 0; at + kRecordSize <= list.size(); at += kRecordSize)
      found = found || list.compare(at, kRecordSize, Record(name)) == 0;
    lost += found ? 0 : 1;
  }
  return lost;
}

// Containers may forbid tracing; a child that cannot be traced would stop
// for good at its SIGSTOP.
bool TracingAllowed() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ListUnderFaults, KilledAtEveryFileStepTheListIsOldOrNew) {
#if !defined(__x86_64__) && !defined(__aarch64__)
  GTEST_SKIP() << "system calls are read on x86-64 and AArch64 only";
#endif
  if (!TracingAllowed()) GTEST_SKIP() << "this machine does not allow tracing a child";
  test::TempDir dir;
  const std::vector<std::string> four(kNames.begin(), kNames.end() - 1);
  std::vector<std::string> withoutRemoved = four;
  withoutRemoved.erase(withoutRemoved.begin() + 2);
  std::vector<std::string> withAdded = four;
  withAdded.push_back(kAdded);
  struct {
    Op op;
    const char* name;
    std::vector<std::string> next;  // the list once the operation is done
    std::vector<std::string> kept;  // the records no step may lose
  } const ops[] = {{Op::kAdd, "add", withAdded, four}, {Op::kRemove, "removal", withoutRemoved, withoutRemoved}};

  fake::FakePlatform platform;
  Door door(platform);
  const DosFiles files;
  int tried = 0, lost = 0, staleCopies = 0;
  for (const auto& o : ops) {
    for (int killAt = 1;; ++killAt) {
      dir.Write(kList, Records(four));
      dir.Write(kListCopyName, "stale copy");
      const bool killed = RunKilledAt(o.op, killAt);
      const std::string after = ReadList(dir);
      if (!killed) {
        EXPECT_EQ(after, Records(o.next)) << o.name << " run to its end";
        break;
      }
      ++tried;
      lost += Lost(o.kept, after);
      EXPECT_TRUE(after == Records(four) || after == Records(o.next)) << o.name << " killed at step " << killAt;

      // The next removal starts afresh from whatever the kill left.
      staleCopies += dir.Exists(kListCopyName) ? 1 : 0;
      AccessList(files, kList).removeRecord(recordName(after.substr(0, kRecordSize)), door);
      EXPECT_FALSE(dir.Exists(kListCopyName)) << o.name << " killed at step " << killAt;
      EXPECT_EQ(ReadList(dir), after.size() > kRecordSize ? after.substr(kRecordSize) : "")
          << o.name << " killed at step " << killAt;
    }
  }
  EXPECT_GT(tried, 0);
  EXPECT_EQ(lost, 0);
  std::printf("figure: list kill points tried %d, records lost %d, stale copies cleared %d\n", tried, lost,
              staleCopies);
  ::testing::Test::RecordProperty("kill_points_tried", tried);
  ::testing::Test::RecordProperty("records_lost", lost);
}

// Readers read the list through (as the view does) and check it, while one
// process takes its first record away and adds it back at the end, over and
// over: every reading sees four or five records in the order the rotation
// gives, never a missing or short list. The readers start first and read
// until the writer is done.
TEST(ListUnderFaults, ReadersDuringRemovalsSeeAWholeList) {
  constexpr int kCycles = 300;  // removals and adds by the writer
  constexpr int kReaders = 3;
  constexpr int kMostLoads = 200'000;  // per reader, should the writer never end
  test::TempDir dir;
  dir.Write(kList, Records(kNames));
  int results[2], writing[2];
  ASSERT_EQ(::pipe(results), 0);
  ASSERT_EQ(::pipe(writing), 0);  // at its end once the writer has exited

  std::vector<pid_t> children;
  for (int r = 0; r < kReaders; ++r) {
    const pid_t reader = ::fork();
    if (reader == 0) {
      ::close(writing[1]);
      const DosFiles files;
      AccessList list(files, kList);
      int counts[3] = {0, 0, 0};  // loads, missing, short or out of order
      auto writerDone = [&] {
        pollfd p{writing[0], POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
      };
      try {
        while (counts[0] < kMostLoads && !writerDone()) {
          std::vector<std::string> names;
          for (int64_t k = 1, n = list.open(); k <= n; ++k) {
            const std::string_view record = list.readRecord(k);
            names.emplace_back(TrimTrailingBlanks(record));
          }
          list.close();
          if (list.contains("Nobody")) ++counts[2];
          ++counts[0];
          bool whole = names.size() == kNames.size() || names.size() == kNames.size() - 1;
          size_t start = 0;
          while (start < kNames.size() && !names.empty() && kNames[start] != names[0]) ++start;
          for (size_t k = 0; whole && k < names.size(); ++k)
            whole = names[k] == kNames[(start + k) % kNames.size()];
          if (names.empty()) ++counts[1];
          else if (!whole) ++counts[2];
        }
      } catch (...) {
        ::_exit(2);
      }
      if (::write(results[1], counts, sizeof counts) != sizeof counts) ::_exit(3);
      ::_exit(0);
    }
    children.push_back(reader);
  }
  const pid_t writer = ::fork();
  if (writer == 0) {
    fake::FakePlatform platform;
    Door door(platform);
    const DosFiles files;
    AccessList list(files, kList);
    try {
      for (int i = 0; i < kCycles; ++i) {
        // The first record is always the one the rotation brings round.
        const std::string& name = kNames[static_cast<size_t>(i) % kNames.size()];
        list.removeRecord(name, door);
        list.appendName([&] { return name; }, door);
      }
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  children.push_back(writer);
  ::close(writing[1]);
  ::close(results[1]);
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child;
  }
  int loads = 0, missing = 0, torn = 0, counts[3];
  while (::read(results[0], counts, sizeof counts) == sizeof counts) {
    loads += counts[0];
    missing += counts[1];
    torn += counts[2];
  }
  ::close(results[0]);
  ::close(writing[0]);
  EXPECT_GT(loads, 0);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(torn, 0);
  std::printf("figure: list loads during %d removals and adds %d, saw it missing %d, short or torn %d\n", kCycles,
              loads, missing, torn);
  ::testing::Test::RecordProperty("loads_missing", missing);
  ::testing::Test::RecordProperty("loads_short", torn);
}

// An idle wait that takes real time, as a door's pauses do on the host, so
// that the doors' removals overlap one another's adds and removals.
class PausingPlatform : public fake::FakePlatform {
 public:
  void Idle() override {
    ::usleep(50);
    FakePlatform::Idle();
  }
};

// Doors on several nodes run the moderator's menu on one list at the same
// moment, each adding its own names and removing others, and all of them
// first removing one shared name: afterwards the list holds every name
// that was kept or added, once, and none that was removed.
TEST(ListUnderFaults, DoorsAddingAndRemovingAtOnceLoseNothing) {
  constexpr int kDoors = 6;
  constexpr int kRounds = 3;
  constexpr uint64_t kKeyGap = 200;  // idle waits between the moderator's keys
  test::TempDir dir;
  dir.Write("GATEWD1.CFG", std::string("Sam Sysop\r\n") + kList + "\r\nspare\r\n1\r\n");
  dir.Write("DORINFO1.DEF",
            "Test BBS\r\nSam\r\nSysop\r\nCOM1\r\n2400 BAUD\r\n0\r\nSAM\r\nSYSOP\r\nSomewhere\r\n1\r\n30\r\n60\r\n");
  auto name = [](const char* what, int door, int round) {
    return std::string(what) + " " + std::to_string(door) + " " + std::to_string(round);
  };
  std::vector<std::string> start = {"Shared Name"}, kept, added, removed = {"Shared Name"};
  for (int d = 0; d < kDoors; ++d)
    for (int r = 0; r < kRounds; ++r) {
      kept.push_back(name("Kept", d, r));
      removed.push_back(name("Gone", d, r));
      added.push_back(name("New", d, r));
      start.push_back(kept.back());
      start.push_back(removed.back());
    }
  dir.Write(kList, Records(start));

  std::vector<pid_t> doors;
  for (int d = 0; d < kDoors; ++d) {
    const pid_t door = ::fork();
    if (door == 0) {
      PausingPlatform platform;
      uint64_t due = 0;
      for (const char* key : {"2", "shared name\r"}) platform.CallerTypes(key, due += kKeyGap);
      for (int r = 0; r < kRounds; ++r)
        for (const std::string& key : {std::string("1"), name("new", d, r) + "\r", std::string("2"), name("GONE", d, r) + "\r"})
          platform.CallerTypes(key, due += kKeyGap);
      platform.CallerTypes("e", due + kKeyGap);
      try {
        ::_exit(RunGateWd(platform, "GATEWD1.CFG /DORINFO1.DEF").code);
      } catch (...) {
        ::_exit(2);
      }
    }
    doors.push_back(door);
  }
  for (const pid_t door : doors) {
    int status = 0;
    ::waitpid(door, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "door " << door;
  }

  const std::string list = ReadList(dir);
  std::vector<std::string> now;
  for (size_t at = 0; at + kRecordSize <= list.size(); at += kRecordSize)
    now.push_back(recordName(std::string_view(list).substr(at, kRecordSize)));
  std::vector<std::string> want = kept;
  want.insert(want.end(), added.begin(), added.end());
  int lost = 0, resurrected = 0;
  for (const std::string& n : want) lost += std::count(now.begin(), now.end(), n) == 1 ? 0 : 1;
  for (const std::string& n : removed) resurrected += std::count(now.begin(), now.end(), n) == 0 ? 0 : 1;
  EXPECT_EQ(list.size() % kRecordSize, 0u);
  EXPECT_EQ(now.size(), want.size());
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(resurrected, 0);
  EXPECT_FALSE(dir.Exists("Gate-Wd.ERR")) << dir.Read("Gate-Wd.ERR");
  EXPECT_FALSE(dir.Exists(kListCopyName));
  std::printf("figure: %d doors, %d adds and %d removals at once: names lost %d, removed names back %d\n", kDoors,
              kDoors * kRounds, kDoors * (kRounds + 1), lost, resurrected);
  ::testing::Test::RecordProperty("names_lost", lost);
}

// The check reads a list of a million records without holding it: the heap
// grows by its blocks alone, whatever the list's length, so a memory limit
// cannot turn a listed caller into a let-in one.
TEST(ListUnderFaults, CheckOfAMillionRecordsHoldsNoCopy) {
  constexpr int kRecords = 1'000'000;
  test::TempDir dir;
  {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(kRecords) * kRecordSize);
    for (int k = 1; k <= kRecords; ++k) bytes += Record("Name " + std::to_string(k));
    dir.Write(kList, bytes);
  }
  const DosFiles files;
  AccessList list(files, kList);
  const size_t before = heapInUse;
  heapPeak = before;
  EXPECT_TRUE(list.contains("Name 1000000"));
  EXPECT_FALSE(list.contains("Nobody"));
  const size_t grown = heapPeak - before;
  EXPECT_LT(grown, size_t{1} << 20);
  std::printf("figure: check of %d records: heap grown by %zu bytes at most\n", kRecords, grown);
}

}  // namespace
}  // namespace gw
