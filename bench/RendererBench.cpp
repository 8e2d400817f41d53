// The local renderer: what a full redraw and a one-line change cost, in time
// and in bytes sent to the terminal (the "bytes" counter, per redraw).
#include <benchmark/benchmark.h>

#include "platform/console/ScreenRenderer.h"

namespace {

// A busy screen: every cell a different character and colour from its
// neighbour, so that every cell needs its own colour code at worst.
gw::VideoSurface BusyScreen() {
  gw::VideoSurface s;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      s.At(r, c) = gw::Cell{static_cast<uint8_t>(0xB0 + (r + c) % 4), static_cast<uint8_t>(((r * 3 + c / 4) % 8) << 4 | 0x0E)};
  s.SetCursor(12, 40);
  return s;
}

void BM_RenderFullRedraw(benchmark::State& state) {
  const gw::VideoSurface screen = BusyScreen();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = gw::RenderFull(screen);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_RenderOneLineChange(benchmark::State& state) {
  const gw::VideoSurface before = BusyScreen();
  gw::VideoSurface after = before;
  after.WriteDirect(23, 1, "Press any key to continue, or wait for the sysop to answer your page.", 0x0F);
  after.SetCursor(23, 70);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = gw::RenderChanges(before, after);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_RenderFullRedraw);
BENCHMARK(BM_RenderOneLineChange);
