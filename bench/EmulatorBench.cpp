// Throughput of the local screen emulator, in bytes per second, on what a
// door sends: plain text, and colour-dense ANSI art.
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

}  // namespace

BENCHMARK(BM_EmulatePlainText);
BENCHMARK(BM_EmulateColourArt);
