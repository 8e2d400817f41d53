// screendump against libvterm's own dump program (vterm-dump, Debian's
// libvterm-bin) as whole processes on 16 MiB of colour ANSI art, each
// reading it from standard input with its output thrown away; and beside
// it, on the same bytes, the emulator alone against libvterm's parser and
// screen in this process. The two programs run in turns, each turn both on
// one processor and every processor in turn: on this VM some processors
// share their core with other work, which halves screendump's speed there
// (it does several instructions a cycle) and hardly touches vterm-dump's, so
// only a turn on one processor compares like with like. Medians of the
// turns, and the range of the turns' ratios.
//
// The art: real adverts drawn by art groups, the examples Debian's ansilove
// package ships (SAUCE records and all), over and over; without them the
// synthetic art of AnsiArt.cpp. Files given after the screendump replace
// both.
//
//   dump_bench [SCREENDUMP [ART...]]   the screendump built beside the bench by default
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AnsiArt.h"
#include "door/Emulator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kInput = 16u << 20;
constexpr int kRuns = 9;
constexpr double kMiB = 1024.0 * 1024.0;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr const char* kAdverts = "/usr/share/doc/ansilove/examples";

// The art files in turn, and what they are.
std::string Art(std::vector<std::string> files, std::string& what) {
  if (files.empty() && std::filesystem::is_directory(kAdverts)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kAdverts))
      if (entry.path().extension() == ".ans") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    what = "real adverts (" + std::to_string(files.size()) + " files of " + kAdverts + ")";
  }
  if (files.empty()) {
    what = "the synthetic art of AnsiArt.cpp (install ansilove for real adverts)";
    return gw::bench::AnsiArt();
  }
  if (what.empty()) what = std::to_string(files.size()) + " art files";
  std::string art;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    art.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return art;
}

std::string Input(const std::string& art) {
  std::string in;
  in.reserve(kInput + art.size());
  while (in.size() < kInput) in += art;
  in.resize(kInput);
  return in;
}

// Real seconds of `argv` with `file` on standard input, on processor `cpu`
// when it is not -1; negative when it could not run or failed.
double RunProcess(const std::vector<std::string>& argv, const std::string& file, int cpu = -1) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(127);
    }
    const int in = open(file.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// `a` and `b` in turns, each turn both on one processor, every processor
// the bench may use in turn (at least kRuns turns).
struct Turns {
  double a = -1, b = -1;           // median seconds; negative when one could not run
  std::vector<double> ratios;      // b over a, a turn each
};
Turns ProcessTurns(const std::vector<std::string>& a, const std::vector<std::string>& b, const std::string& file) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  std::vector<double> ta, tb;
  Turns turns;
  const size_t count = std::max<size_t>(kRuns, cpus.size());
  for (size_t i = 0; i < count; ++i) {
    const int cpu = cpus[i % cpus.size()];
    ta.push_back(RunProcess(a, file, cpu));
    tb.push_back(RunProcess(b, file, cpu));
    if (ta.back() < 0 || tb.back() < 0) return turns;
    turns.ratios.push_back(tb.back() / ta.back());
  }
  turns.a = Median(ta);
  turns.b = Median(tb);
  return turns;
}

// Start-up: the median of 21 runs of `argv` on an empty input.
double StartupMedian(const std::vector<std::string>& argv) {
  std::vector<double> t;
  for (int i = 0; i < 21; ++i) t.push_back(RunProcess(argv, "/dev/null"));
  return Median(t);
}

template <typename Feed>
double InProcessMedian(Feed feed) {
  std::vector<double> t;
  for (int i = 0; i < kRuns; ++i) {
    const Clock::time_point start = Clock::now();
    feed();
    t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return Median(t);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string screendump = argc > 1 ? argv[1] : GATEWD_SCREENDUMP;
  std::string what;
  const std::string input = Input(Art(std::vector<std::string>(argv + std::min(argc, 2), argv + argc), what));
  char path[] = "/tmp/dump_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    std::fprintf(stderr, "dump_bench: cannot write the input\n");
    return 1;
  }
  close(fd);

  const Turns turns = ProcessTurns({screendump, "--rows", "25"}, {"vterm-dump"}, path);
  const double ours = turns.a >= 0 ? turns.a : RunProcess({screendump, "--rows", "25"}, path);
  const double peer = turns.b;
  unlink(path);
  // screendump's start-up beside its floor, a trivial C++ program's
  const double startup = StartupMedian({screendump, "--rows", "25"});
  const double trivial = StartupMedian({GATEWD_TRIVIAL});

  const double emulator = InProcessMedian([&] {
    gw::VideoSurface screen;
    gw::Emulator e(screen, true, false, 25);
    e.ResetEmulator(1, 1, 80, 25);
    e.EmulateText(input);
  });
  const double vterm = InProcessMedian([&] {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    // In the pieces its own program reads; one write of it all crashes it.
    for (size_t at = 0; at < input.size(); at += 4096)
      vterm_input_write(vt, input.data() + at, std::min<size_t>(4096, input.size() - at));
    vterm_free(vt);
  });

  const double mib = static_cast<double>(input.size()) / kMiB;
  std::printf("input: %.0f MiB of %s\n", mib, what.c_str());
  if (ours < 0) {
    std::printf("screendump as a process   could not run %s\n", screendump.c_str());
    return 1;
  }
  if (peer < 0) {
    std::printf("screendump as a process   %.1f MiB/s (vterm-dump not found: install libvterm-bin)\n",
                mib / ours);
  } else {
    std::printf("whole processes           screendump %.1f MiB/s, vterm-dump %.1f MiB/s (medians of %zu turns,"
                " both on one processor a turn): %.1fx, turns %.1fx to %.1fx\n",
                mib / ours, mib / peer, turns.ratios.size(), Median(turns.ratios),
                *std::min_element(turns.ratios.begin(), turns.ratios.end()),
                *std::max_element(turns.ratios.begin(), turns.ratios.end()));
  }
  std::printf("start-up, empty input     screendump %.2f ms, a trivial C++ program %.2f ms\n", startup * 1e3,
              trivial * 1e3);
  std::printf("floor, in this process    emulator %.1f MiB/s, libvterm %.1f MiB/s: %.1fx\n",
              mib / emulator, mib / vterm, vterm / emulator);
  return 0;
}
