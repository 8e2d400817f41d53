// The moderator's view of a list of 1,000 names, a whole run of the door on
// the fake platform (as list_bench runs it), once with plain names and once
// with hostile ones: each record a 35-byte AVATAR repeat that the caller's
// terminal and the local screen must both carry out. The plain view is the
// floor: a repeat should cost what the screen can show.
//
//   view_plain      "Caller Number k"
//   view_printable  a pattern of 31 letters repeated 255 times (7,905 cells)
//   view_repeats    a pattern of 10 character repeats of 255 and a letter,
//                   repeated 255 times (650,505 cells before the work bound)
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "LongList.h"
#include "app/GateWd.h"
#include "fake/FakePlatform.h"
#include "support/TempDir.h"

namespace {

constexpr int kNames = 1000;

std::string Printable() {
  std::string pattern;
  for (int i = 0; i < 31; ++i) pattern += static_cast<char>('A' + i % 26);
  return "\x16\x19\x1f" + pattern + "\xff";
}

std::string Repeats() {
  std::string pattern;
  for (int i = 0; i < 10; ++i) pattern += "\x19x\xff";
  return "\x16\x19\x1f" + pattern + "y\xff";
}

void View(benchmark::State& state, const std::string& name) {
  gw::test::TempDir dir;
  dir.Write("GATEWD1.CFG", gw::test::Config());
  dir.Write("DORINFO1.DEF", gw::test::Dorinfo("SAM", "SYSOP"));
  std::string list;
  for (int k = 1; k <= kNames; ++k) list += gw::test::Record(name.empty() ? gw::bench::ListName(k) : name);
  dir.Write("GATEWD.LST", list);
  std::string keys = "v";
  keys.append((kNames + gw::bench::kNamesPerPage - 1) / gw::bench::kNamesPerPage - 1, 'y');
  keys += " e";
  size_t sent = 0;
  for (auto _ : state) {
    gw::fake::FakePlatform platform;
    platform.CallerTypes(keys);
    const gw::ProgramExit exit = gw::RunGateWd(platform, "GATEWD1.CFG /DORINFO1.DEF");
    if (exit.code != 0) throw std::runtime_error("the call ended with " + std::to_string(exit.code));
    sent = platform.serial.sent.size();
  }
  state.counters["sent"] = static_cast<double>(sent);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNames);
}

void BM_ViewPlain(benchmark::State& state) { View(state, ""); }
void BM_ViewPrintable(benchmark::State& state) { View(state, Printable()); }
void BM_ViewRepeats(benchmark::State& state) { View(state, Repeats()); }

}  // namespace

BENCHMARK(BM_ViewPlain)->Name("view_plain")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPrintable)->Name("view_printable")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRepeats)->Name("view_repeats")->Unit(benchmark::kMillisecond);
