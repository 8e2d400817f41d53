// The door's emulator against libvterm on the same colour ANSI art, the same
// 80 x 25 screen and the same pieces of input, in one run. At the end the
// throughput ratio of each pair is printed. Before timing, both are fed the
// art once and their screens compared, so that both are known to do the
// same work.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiArt.h"
#include "door/Emulator.h"

namespace {

const std::string& Art() {
  static const std::string art = gw::bench::AnsiArt();
  return art;
}

// The art a line at a time, as the door's output path hands it over.
std::vector<std::string_view> ArtLines() {
  std::vector<std::string_view> lines;
  const std::string_view art = Art();
  for (size_t at = 0; at < art.size();) {
    const size_t end = std::min(art.find('\n', at), art.size() - 1) + 1;
    lines.push_back(art.substr(at, end - at));
    at = end;
  }
  return lines;
}

class DoorScreen {
 public:
  DoorScreen() : emulator_(screen_, true, false) { emulator_.ResetEmulator(1, 1, 80, 25); }
  void Feed(std::string_view bytes) { emulator_.EmulateText(bytes); }
  uint8_t Char(int row, int col) const { return screen_.At(row, col).ch; }
  const void* Data() const { return screen_.Cells().data(); }

 private:
  gw::VideoSurface screen_;
  gw::Emulator emulator_;
};

class VtermScreen {
 public:
  VtermScreen() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 0);  // bytes as they come, one cell each, like the door's
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;
  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  uint32_t Char(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell.chars[0] == 0 ? ' ' : cell.chars[0];
  }
  const void* Data() const { return screen_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

template <typename Screen>
void Whole(benchmark::State& state) {
  Screen screen;
  const std::string& art = Art();
  for (auto _ : state) {
    screen.Feed(art);
    benchmark::DoNotOptimize(screen.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(art.size()));
}

template <typename Screen>
void ByLine(benchmark::State& state) {
  Screen screen;
  const std::vector<std::string_view> lines = ArtLines();
  for (auto _ : state) {
    for (const std::string_view line : lines) screen.Feed(line);
    benchmark::DoNotOptimize(screen.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Art().size()));
}

// The cells where the two screens differ after the art. libvterm keeps a
// byte above 127 as that byte less 128 (its 8-bit set), so only the low
// seven bits are compared.
int Differences() {
  DoorScreen door;
  VtermScreen vterm;
  door.Feed(Art());
  vterm.Feed(Art());
  int differ = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if ((door.Char(r, c) & 0x7F) != vterm.Char(r, c)) ++differ;
  return differ;
}

constexpr double kMiB = 1024.0 * 1024.0;

// The console report, and at its end each pair's throughput ratio (the
// median of the repetitions when there are several).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      if (run.run_type == Run::RT_Iteration) {
        rates_[run.run_name.str()].push_back(rate->second);
      } else if (run.aggregate_name == "median") {
        medians_[run.run_name.str()] = rate->second;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* input : {"whole_art", "art_by_line"}) {
      const double door = Median("GateWd/" + std::string(input));
      const double peer = Median("libvterm/" + std::string(input));
      if (door <= 0 || peer <= 0) continue;
      char line[120];
      std::snprintf(line, sizeof line, "%-12s GateWd %7.1f MiB/s  libvterm %6.1f MiB/s  ratio %5.1f\n",
                    input, door / kMiB, peer / kMiB, door / peer);
      GetOutputStream() << line;
    }
  }

 private:
  double Median(const std::string& name) {
    if (medians_.count(name) != 0) return medians_[name];
    std::vector<double>& v = rates_[name];
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  std::map<std::string, std::vector<double>> rates_;
  std::map<std::string, double> medians_;
};

}  // namespace

BENCHMARK(Whole<DoorScreen>)->Name("GateWd/whole_art");
BENCHMARK(Whole<VtermScreen>)->Name("libvterm/whole_art");
BENCHMARK(ByLine<DoorScreen>)->Name("GateWd/art_by_line");
BENCHMARK(ByLine<VtermScreen>)->Name("libvterm/art_by_line");

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int differ = Differences();
  std::printf("art: %zu bytes, %zu lines; screens after it differ in %d of 2000 cells\n", Art().size(),
              ArtLines().size(), differ);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return differ == 0 ? 0 : 1;
}
