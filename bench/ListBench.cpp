// How the access check and the moderator's view and removal grow with the
// access list: whole runs of the door (RunGateWd) on the fake platform, so
// that the door's pauses cost no real time, against a list file of 10 to
// 1,000,000 records in a temporary directory. Each run is the whole call:
// greeting, the work on the list, the closing lines. Beside them the floors,
// measured in the same run on the same file.
//
//   access_check  a caller who is not on the list, in deny mode: every
//                 record is read and compared
//   check_floor   the file read once in large blocks, each record compared
//                 with the caller's padded name (memcmp)
//   list_contains the check's own work (AccessList::contains); `peak_kib`
//                 is how far the resident set grew above where it started
//   (check_floor and list_contains also on an adversarial list: every name
//   the caller's length, differing from it in the last letter)
//   view_list     the moderator pages through the whole list, Y at every
//                 "Continue [Y/n]? "
//   remove_last   the moderator removes the last record: the list is
//                 searched to its end and copied without it
//   remove_floor  the file read, copied to a new file, synced, renamed
//                 over the list and the directory synced
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LongList.h"
#include "app/AccessList.h"
#include "app/GateWd.h"
#include "fake/FakePlatform.h"
#include "support/TempDir.h"

namespace {

using gw::bench::kNamesPerPage;

// A door directory as the current directory, for the length of one benchmark.
// Every name "John Do" and a last letter other than e: as long as the
// caller John Doe's name and alike up to its last letter.
std::string AdversarialList(int64_t records) {
  std::string list;
  list.reserve(static_cast<size_t>(records) * gw::kRecordSize);
  for (int64_t k = 0; k < records; ++k) {
    char last = static_cast<char>('a' + k % 25);
    if (last >= 'e') ++last;
    list += gw::test::Record(std::string("John Do") + last);
  }
  return list;
}

class DoorDirectory {
 public:
  explicit DoorDirectory(int64_t records, bool adversarial = false) {
    dir_.Write("GATEWD1.CFG", gw::test::Config());
    list_ = adversarial ? AdversarialList(records) : gw::bench::LongList(records);
    RestoreList();
  }

  void Caller(const std::string& first, const std::string& last) const {
    dir_.Write("DORINFO1.DEF", gw::test::Dorinfo(first, last));
  }
  void RestoreList() const { dir_.Write("GATEWD.LST", list_); }

 private:
  gw::test::TempDir dir_;
  std::string list_;
};

// One call with the caller's keys already waiting; the bytes sent to the caller.
size_t Call(const std::string& keys) {
  gw::fake::FakePlatform platform;
  platform.CallerTypes(keys);
  const gw::ProgramExit exit = gw::RunGateWd(platform, "GATEWD1.CFG /DORINFO1.DEF");
  if (exit.code != 0) throw std::runtime_error("the call ended with " + std::to_string(exit.code));
  return platform.serial.sent.size();
}

void Report(benchmark::State& state, size_t sent) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.counters["sent"] = static_cast<double>(sent);
}

void BM_AccessCheck(benchmark::State& state) {
  const DoorDirectory dir(state.range(0));
  dir.Caller("JOHN", "DOE");
  size_t sent = 0;
  for (auto _ : state) sent = Call("");
  Report(state, sent);
}

// The floor's block: as large as the list's own reads.
constexpr size_t kFloorBlock = 8192 * gw::kRecordSize;

void BM_CheckFloor(benchmark::State& state) {
  const DoorDirectory dir(state.range(0), state.range(1) != 0);
  const std::string target = gw::test::Record("John Doe");
  std::vector<char> block(kFloorBlock);
  int64_t matches = 0;
  for (auto _ : state) {
    const int fd = ::open("GATEWD.LST", O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0)
      for (ssize_t at = 0; at + gw::kRecordSize <= n; at += gw::kRecordSize)
        matches += std::memcmp(block.data() + at, target.data(), gw::kRecordSize) == 0;
    ::close(fd);
  }
  benchmark::DoNotOptimize(matches);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A figure of this process's /proc/self/status, in KiB.
long StatusKib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

void BM_ListContains(benchmark::State& state) {
  const DoorDirectory dir(state.range(0), state.range(1) != 0);
  const gw::DosFiles files;
  gw::AccessList list(files, "GATEWD.LST");
  bool found = false;
  // The resident set's high mark starts again from where it is now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKib("VmRSS:");
  for (auto _ : state) found = list.contains("John Doe");
  benchmark::DoNotOptimize(found);
  state.counters["peak_kib"] = static_cast<double>(StatusKib("VmHWM:") - before);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ViewList(benchmark::State& state) {
  const DoorDirectory dir(state.range(0));
  dir.Caller("SAM", "SYSOP");
  const int64_t pages = (state.range(0) + kNamesPerPage - 1) / kNamesPerPage;
  std::string keys = "v";
  keys.append(static_cast<size_t>(pages - 1), 'y');
  keys += " e";
  size_t sent = 0;
  for (auto _ : state) sent = Call(keys);
  Report(state, sent);
}

void BM_RemoveLast(benchmark::State& state) {
  const DoorDirectory dir(state.range(0));
  dir.Caller("SAM", "SYSOP");
  std::string keys = "2";
  keys += gw::bench::ListName(state.range(0));
  keys += "\re";
  size_t sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dir.RestoreList();
    state.ResumeTiming();
    sent = Call(keys);
  }
  Report(state, sent);
}

void BM_RemoveFloor(benchmark::State& state) {
  const DoorDirectory dir(state.range(0));
  std::vector<char> block(kFloorBlock);
  for (auto _ : state) {
    state.PauseTiming();
    dir.RestoreList();
    state.ResumeTiming();
    const int in = ::open("GATEWD.LST", O_RDONLY);
    const int out = ::open("GATE-LST.TMP", O_WRONLY | O_CREAT | O_EXCL, 0644);
    ssize_t n;
    while ((n = ::read(in, block.data(), block.size())) > 0)
      if (::write(out, block.data(), static_cast<size_t>(n)) != n) throw std::runtime_error("write");
    ::fsync(out);
    ::close(out);
    ::close(in);
    std::rename("GATE-LST.TMP", "GATEWD.LST");
    const int here = ::open(".", O_RDONLY | O_DIRECTORY);
    ::fsync(here);
    ::close(here);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_AccessCheck)->Name("access_check")->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// The second argument: 1 for the adversarial list.
BENCHMARK(BM_CheckFloor)->Name("check_floor")->ArgNames({"records", "adversarial"})
    ->Args({100000, 0})->Args({1000000, 0})->Args({10000000, 0})->Args({1000000, 1})->Args({10000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListContains)->Name("list_contains")->ArgNames({"records", "adversarial"})
    ->Args({1000, 0})->Args({1000000, 0})->Args({10000000, 0})->Args({1000000, 1})->Args({10000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewList)->Name("view_list")->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveLast)->Name("remove_last")->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveFloor)->Name("remove_floor")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
