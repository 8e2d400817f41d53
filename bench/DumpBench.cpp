// screendump against libvterm's own dump program (vterm-dump, Debian's
// libvterm-bin) as whole processes on 16 MiB of colour ANSI art (the art of
// AnsiArt.cpp over and over), each reading it from standard input with its
// output thrown away; and beside it, on the same bytes, the emulator alone
// against libvterm's parser and screen in this process. Medians of five.
//
//   dump_bench [SCREENDUMP]   the screendump built beside the bench by default
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AnsiArt.h"
#include "door/Emulator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kInput = 16u << 20;
constexpr int kRuns = 5;
constexpr double kMiB = 1024.0 * 1024.0;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Input() {
  const std::string art = gw::bench::AnsiArt();
  std::string in;
  in.reserve(kInput + art.size());
  while (in.size() < kInput) in += art;
  in.resize(kInput);
  return in;
}

// Real seconds of `argv` with `file` on standard input; negative when it
// could not run or failed.
double RunProcess(const std::vector<std::string>& argv, const std::string& file) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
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

double ProcessMedian(const std::vector<std::string>& argv, const std::string& file) {
  std::vector<double> t;
  for (int i = 0; i < kRuns; ++i) {
    const double s = RunProcess(argv, file);
    if (s < 0) return -1;
    t.push_back(s);
  }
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
  const std::string input = Input();
  char path[] = "/tmp/dump_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    std::fprintf(stderr, "dump_bench: cannot write the input\n");
    return 1;
  }
  close(fd);

  const double ours = ProcessMedian({screendump, "--rows", "25"}, path);
  const double peer = ProcessMedian({"vterm-dump"}, path);
  unlink(path);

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
  std::printf("input: %.0f MiB of ANSI art, medians of %d runs\n", mib, kRuns);
  if (ours < 0) {
    std::printf("screendump as a process   could not run %s\n", screendump.c_str());
    return 1;
  }
  if (peer < 0) {
    std::printf("screendump as a process   %.1f MiB/s (vterm-dump not found: install libvterm-bin)\n",
                mib / ours);
  } else {
    std::printf("whole processes           screendump %.1f MiB/s, vterm-dump %.1f MiB/s: %.1fx\n",
                mib / ours, mib / peer, peer / ours);
  }
  std::printf("floor, in this process    emulator %.1f MiB/s, libvterm %.1f MiB/s: %.1fx\n",
              mib / emulator, mib / vterm, vterm / emulator);
  return 0;
}
