// Throughput of the local screen emulator, in bytes per second, on what a
// door sends: plain text, and colour-dense ANSI art; and the cost of the
// costliest AVATAR repeats, per byte of input, and a hostile 35-byte name.
#include <benchmark/benchmark.h>

#include <string>

#include "door/Emulator.h"

namespace {

// Lines of prose with CR LF, scrolling the window as a long text does.
std::string PlainText() {
  const std::string line = "The quick brown fox jumps over the lazy dog, then naps by the BBS.\r\n";
  std::string text;
  while (text.size() < 4096) text += line;
  return text;
}

// ANSI art as drawing programs save it: a colour change every few
// characters, block and box characters, cursor moves, the odd clear.
std::string ColourArt() {
  std::string art = "\x1b[2J";
  const char* colours[] = {"\x1b[0;1;33;44m", "\x1b[31m", "\x1b[0;36m", "\x1b[1;37;41m", "\x1b[32;40m"};
  int n = 0;
  while (art.size() < 4096) {
    art += colours[n % 5];
    art += "\xdb\xdb\xb2\xb1";
    if (n % 7 == 0) art += "\x1b[" + std::to_string(1 + n % 23) + ";" + std::to_string(1 + n % 60) + "H";
    if (n % 11 == 0) art += "\x1b[3C\xc9\xcd\xcd\xbb";
    if (n % 19 == 0) art += "\r\n";
    ++n;
  }
  return art;
}

// A pattern of 85 repeats of 255 characters, repeated 255 times: the most a
// repeat with none nested in it shows (5.6 million cells from 259 bytes).
std::string LongestRepeat() {
  std::string pattern;
  for (int i = 0; i < 85; ++i) pattern += "\x19x\xff";
  return "\x16\x19\xff" + pattern + "\xff";
}

// A name as hostile as 35 bytes make it: 10 character repeats of 255 and a
// letter, in a pattern repeated 255 times (650,505 cells before the bound).
std::string HostileName() {
  std::string pattern;
  for (int i = 0; i < 10; ++i) pattern += "\x19x\xff";
  return "\x16\x19\x1f" + pattern + "y\xff";
}

// A page of the moderator's view as the door sends it: a clear, 18 names
// centred in colour as the list pads them, the prompt.
std::string ViewPage() {
  std::string page = "\x1b[0m\x1b[2J\x1b[H \r\n";
  for (int k = 19; k < 37; ++k) {
    const std::string name = "Caller Number " + std::to_string(k);
    page += "\x1b[19C\x1b[36m" + name + std::string(35 - name.size(), ' ') + "\r\n";
  }
  return page + "\x1b[31mContinue [Y/n]? \x1b[0m";
}

// A pattern that spells out its own repeat again at every turn: bounded only
// by the limit on repeats nested in a repeat.
std::string SelfSpellingRepeat() { return "\x16\x19\x04\xff\x16\x19\x04\xff"; }

void Emulate(benchmark::State& state, const std::string& bytes) {
  gw::VideoSurface screen;
  gw::Emulator emulator(screen, true, false);
  emulator.ResetEmulator(1, 1, 80, 23);
  for (auto _ : state) {
    emulator.EmulateText(bytes);
    benchmark::DoNotOptimize(screen.Cells().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_EmulatePlainText(benchmark::State& state) { Emulate(state, PlainText()); }
void BM_EmulateColourArt(benchmark::State& state) { Emulate(state, ColourArt()); }
void BM_EmulateViewPage(benchmark::State& state) { Emulate(state, ViewPage()); }
void BM_EmulateLongestRepeat(benchmark::State& state) { Emulate(state, LongestRepeat()); }
void BM_EmulateSelfSpellingRepeat(benchmark::State& state) { Emulate(state, SelfSpellingRepeat()); }
void BM_EmulateHostileName(benchmark::State& state) { Emulate(state, HostileName()); }

}  // namespace

BENCHMARK(BM_EmulatePlainText);
BENCHMARK(BM_EmulateColourArt);
BENCHMARK(BM_EmulateViewPage);
BENCHMARK(BM_EmulateLongestRepeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmulateSelfSpellingRepeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmulateHostileName)->Unit(benchmark::kMicrosecond);
