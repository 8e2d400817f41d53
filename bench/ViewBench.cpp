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
//   view_ratio      view_repeats over view_plain, the two taking turns
#include <benchmark/benchmark.h>

#include <chrono>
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

// A list of kNames records, each `name` ("" for the plain names).
std::string List(const std::string& name) {
  std::string list;
  for (int k = 1; k <= kNames; ++k) list += gw::test::Record(name.empty() ? gw::bench::ListName(k) : name);
  return list;
}

// The moderator's keys: the view, Y at every page, a key at the end, E.
std::string ViewKeys() {
  std::string keys = "v";
  keys.append((kNames + gw::bench::kNamesPerPage - 1) / gw::bench::kNamesPerPage - 1, 'y');
  return keys + " e";
}

// One whole call with the configuration `config`; the bytes sent.
size_t Call(const std::string& config, const std::string& keys) {
  gw::fake::FakePlatform platform;
  platform.CallerTypes(keys);
  const gw::ProgramExit exit = gw::RunGateWd(platform, config + " /DORINFO1.DEF");
  if (exit.code != 0) throw std::runtime_error("the call ended with " + std::to_string(exit.code));
  return platform.serial.sent.size();
}

void View(benchmark::State& state, const std::string& name) {
  gw::test::TempDir dir;
  dir.Write("GATEWD1.CFG", gw::test::Config());
  dir.Write("DORINFO1.DEF", gw::test::Dorinfo("SAM", "SYSOP"));
  dir.Write("GATEWD.LST", List(name));
  const std::string keys = ViewKeys();
  size_t sent = 0;
  for (auto _ : state) sent = Call("GATEWD1.CFG", keys);
  state.counters["sent"] = static_cast<double>(sent);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNames);
}

void BM_ViewPlain(benchmark::State& state) { View(state, ""); }
void BM_ViewPrintable(benchmark::State& state) { View(state, Printable()); }
void BM_ViewRepeats(benchmark::State& state) { View(state, Repeats()); }

// The hostile view against the plain one, the two calls taking turns, so
// that the machine's load falls on both alike: `ratio` is the hostile
// view's time over the plain view's; the time is that of the pair.
void BM_ViewRatio(benchmark::State& state) {
  gw::test::TempDir dir;
  dir.Write("PLAIN.CFG", gw::test::Config("1", "PLAIN.LST"));
  dir.Write("HOSTILE.CFG", gw::test::Config("1", "HOSTILE.LST"));
  dir.Write("DORINFO1.DEF", gw::test::Dorinfo("SAM", "SYSOP"));
  dir.Write("PLAIN.LST", List(""));
  dir.Write("HOSTILE.LST", List(Repeats()));
  const std::string keys = ViewKeys();
  using Clock = std::chrono::steady_clock;
  Clock::duration plain{}, hostile{};
  for (auto _ : state) {
    const auto start = Clock::now();
    Call("PLAIN.CFG", keys);
    const auto middle = Clock::now();
    Call("HOSTILE.CFG", keys);
    hostile += Clock::now() - middle;
    plain += middle - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["hostile_ms"] = std::chrono::duration<double, std::milli>(hostile).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(hostile) / std::chrono::duration<double>(plain);
}

}  // namespace

BENCHMARK(BM_ViewPlain)->Name("view_plain")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPrintable)->Name("view_printable")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRepeats)->Name("view_repeats")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRatio)->Name("view_ratio")->Unit(benchmark::kMillisecond);
