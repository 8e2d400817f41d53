// Whole-process figures of the real GateWd, run by the end-to-end harness
// with the real clock (no faketime): the caller on a socket pair, the
// sysop's console on a pseudo-terminal.
//
//   start-up      from the fork to the first bytes the caller receives
//   key echo      from a caller's key to its echo in the name field of the
//                 moderator's "Name to add: "
//   idle          processor time while the moderator's menu waits 10 s for
//                 a key: a run that waits less a run that does not
//   waiting       wake-ups and processor time of a door at the menu over one
//                 minute of its clock (faketime x10: six real seconds), and
//                 of 250 doors at the menu at once over a real minute
//                 (`crowd=N` for N doors);
//                 beside them the floor, as many processes asleep in poll
//   ontime        how late a wait of a few seconds ends in the idle wait's
//                 poll (WakeTimer) and in a plain poll (in this process)
//   view          bytes per second to the caller and processor time a page
//                 while the moderator pages through a 100,000-record list
//                 (Y at every prompt), over a socket pair and over a pty, and
//                 beside each the floor: the same pages sent by a process
//                 that does nothing else, one write a page after the key;
//                 five turns of each in turn, then all on one processor
//   memory        peak resident size (VmHWM): at the menu, after the view,
//                 and after the access check of a 10- and a 100,000-record
//                 list, which loads every name
//
// The door is found beside the build's bench folder, or in GATEWD_BIN_DIR.
#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LongList.h"
#include "platform/host/WakeTimer.h"
#include "support/CallFiles.h"
#include "e2e/DoorProcess.h"

namespace {

using gw::e2e::DoorDir;
using gw::e2e::DoorProcess;
using Clock = std::chrono::steady_clock;

constexpr int kStartRuns = 20;
constexpr double kIdleSeconds = 10;
constexpr int kEchoSamples = 300;
constexpr int kFieldUse = 30;  // keys typed before ESC empties the field again
constexpr int kLargeList = 100000;
constexpr const char* kMenuPrompt = "Your selection: ";
constexpr double kDoorMinute = 6;     // real seconds of a door minute under faketime x10
constexpr int kCrowd = 250;  // doors of `crowd` unless `crowd=N` says
constexpr double kCrowdSeconds = 60;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The value below which `share` of the values lie.
double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(share * static_cast<double>(values.size()));
  return values[std::min(values.size() - 1, at)];
}

double Seconds(const struct timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double ChildrenCpu() {
  struct rusage use {};
  getrusage(RUSAGE_CHILDREN, &use);
  return Seconds(use.ru_utime) + Seconds(use.ru_stime);
}

// Ends the door; the processor time it used, to the microsecond.
double Stop(DoorProcess& door) {
  const double before = ChildrenCpu();
  door.Signal(SIGKILL);
  door.Wait(10);
  return ChildrenCpu() - before;
}

std::string ProcField(int pid, const std::string& file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

// Processor time so far from /proc/<pid>/stat, in clock ticks.
double ProcCpu(int pid) {
  const std::string stat = ProcField(pid, "stat");
  // After the command in brackets: field 3 (state) on; utime 14, stime 15.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The peak resident size in MiB. Not ru_maxrss, which also counts the
// pages the child shared with this program before its exec.
double PeakMiB(int pid) {
  const std::string status = ProcField(pid, "status");
  const size_t at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::stod(status.substr(at + 6)) / 1024;
}

// Wake-ups (context switches) and processor time (from schedstat, in
// nanoseconds) of a process so far.
struct Use {
  double wakeups = 0;
  double cpu = 0;  // seconds
  Use operator-(const Use& o) const { return {wakeups - o.wakeups, cpu - o.cpu}; }
  Use operator+(const Use& o) const { return {wakeups + o.wakeups, cpu + o.cpu}; }
};

Use UseOf(int pid) {
  Use u;
  const std::string status = ProcField(pid, "status");
  for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
    const size_t at = status.find(key);
    if (at != std::string::npos) u.wakeups += std::stod(status.substr(at + std::strlen(key)));
  }
  const std::string sched = ProcField(pid, "schedstat");
  if (!sched.empty()) u.cpu = std::stod(sched) / 1e9;
  return u;
}

// The floor of waiting: `count` processes asleep in poll, each waking once
// a `period` (their moments spread evenly over it, as the doors' minutes
// are); what they use over `seconds`.
Use SleepersUse(int count, double period, double seconds) {
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      poll(nullptr, 0, static_cast<int>(100 + period * 1000 * (i + 0.5) / count));
      for (;;) poll(nullptr, 0, static_cast<int>(period * 1000));
    }
    pids.push_back(pid);
  }
  usleep(100000);
  Use before;
  for (pid_t pid : pids) before = before + UseOf(pid);
  usleep(static_cast<useconds_t>(seconds * 1e6));
  Use after;
  for (pid_t pid : pids) after = after + UseOf(pid);
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  return after - before;
}

// Reads what the door sends meanwhile, so that it never waits on us.
void Watch(DoorProcess& door, double seconds) {
  const Clock::time_point start = Clock::now();
  while (Since(start) < seconds) door.CallerSees("never sent", 0.1);
}

void Expect(DoorProcess& door, const std::string& text, double seconds = 20) {
  if (!door.CallerSees(text, seconds)) throw std::runtime_error("the caller never saw \"" + text + "\"");
}

// A door directory for the caller `first` `last` and a list of `records`.
struct Call {
  Call(const std::string& first, const std::string& last, int64_t records) {
    dir.Write("GATEWD1.CFG", gw::test::Config());
    dir.Write("DORINFO1.DEF", gw::test::Dorinfo(first, last));
    dir.Write("GATEWD.LST", gw::bench::LongList(records));
  }
  DoorProcess Start(bool fastClock = false) const { return DoorProcess(dir, kArgs, Options(fastClock)); }
  std::unique_ptr<DoorProcess> StartNew(bool fastClock) const {
    return std::make_unique<DoorProcess>(dir, kArgs, Options(fastClock));
  }
  static gw::e2e::DoorOptions Options(bool fastClock) {
    gw::e2e::DoorOptions options;
    options.fastClock = fastClock;
    return options;
  }
  inline static const std::vector<std::string> kArgs = {"GATEWD1.CFG", "/DORINFO1.DEF"};
  DoorDir dir;
};

void StartUp() {
  const Call call("JOHN", "DOE", 10);
  std::vector<double> ms;
  for (int i = 0; i < kStartRuns; ++i) {
    const Clock::time_point forked = Clock::now();
    DoorProcess door = call.Start();
    Expect(door, "\x1b");  // the greeting's clear screen
    ms.push_back(Since(forked) * 1e3);
    Stop(door);
  }
  std::printf("start-up to first byte    median %.2f ms, fastest %.2f ms, slowest %.2f ms (%d runs)\n",
              Percentile(ms, 0.5), Percentile(ms, 0), Percentile(ms, 1), kStartRuns);
}

void KeyEcho() {
  const Call call("SAM", "SYSOP", 10);
  DoorProcess door = call.Start();
  Expect(door, kMenuPrompt);
  door.CallerSends("1");
  Expect(door, "Name to add: ");
  Expect(door, "\x1b[35D");  // the empty field is drawn
  std::vector<double> us;
  for (int i = 0; i < kEchoSamples; ++i) {
    if (i % kFieldUse == 0 && i > 0) {
      door.ForgetCallerBytes();
      door.CallerSends("\x1b");
      std::string erased;
      for (int k = 0; k < kFieldUse; ++k) erased += "\b \b";
      Expect(door, erased);
    }
    const char key = static_cast<char>('a' + i % 26);
    door.ForgetCallerBytes();
    const Clock::time_point sent = Clock::now();
    door.CallerSends(std::string(1, key));
    Expect(door, std::string(1, static_cast<char>(key - 'a' + 'A')));  // the field shows capitals
    us.push_back(Since(sent) * 1e6);
  }
  Stop(door);
  std::printf("key to echo               median %.0f us, 90%% %.0f us, 99%% %.0f us, slowest %.0f us (%d keys)\n",
              Percentile(us, 0.5), Percentile(us, 0.9), Percentile(us, 0.99), Percentile(us, 1), kEchoSamples);
}

void Idle() {
  const Call call("SAM", "SYSOP", 10);
  DoorProcess waiting = call.Start();
  Expect(waiting, kMenuPrompt);
  const double procBefore = ProcCpu(waiting.Pid());
  const Clock::time_point start = Clock::now();
  while (Since(start) < kIdleSeconds) waiting.CallerSees("never sent", 0.1);  // reads what comes meanwhile
  const double procAfter = ProcCpu(waiting.Pid());
  const double peak = PeakMiB(waiting.Pid());
  const double waited = Stop(waiting);

  DoorProcess notWaiting = call.Start();
  Expect(notWaiting, kMenuPrompt);
  const double idle = waited - Stop(notWaiting);
  std::printf("idle at the menu, 10 s    %.2f ms processor time (%.3f%% of one core); /proc: %.0f ms\n",
              idle * 1e3, idle / kIdleSeconds * 100, (procAfter - procBefore) * 1e3);
  std::printf("peak memory at the menu   %.1f MiB\n", peak);
}

void WaitingMinute() {
  const Call call("SAM", "SYSOP", 10);
  DoorProcess door = call.Start(true);
  Expect(door, kMenuPrompt);
  Watch(door, 0.5);  // the last of the menu's drawing
  const Use before = UseOf(door.Pid());
  Watch(door, kDoorMinute);
  const Use used = UseOf(door.Pid()) - before;
  Stop(door);
  const Use floor = SleepersUse(1, kDoorMinute, kDoorMinute);
  std::printf("waiting door, a minute    %.0f wake-ups, %.3f ms processor (faketime x10; floor: %.0f wake-up, %.3f ms)\n",
              used.wakeups, used.cpu * 1e3, floor.wakeups, floor.cpu * 1e3);
}

// On the real clock. A key the menu does not take starts each door's wait
// afresh, so that the window holds no inactivity warning.
void WaitingCrowd(int crowd) {
  std::vector<std::unique_ptr<Call>> calls;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (int i = 0; i < crowd; ++i) {
    calls.push_back(std::make_unique<Call>("SAM", "SYSOP", 10));
    doors.push_back(calls.back()->StartNew(false));
    Expect(*doors.back(), kMenuPrompt);
  }
  for (auto& door : doors) door->CallerSends("~");
  // Time for each to answer the key. (Not a Watch of each: that lasts a
  // tenth of a second a door, and with a thousand the window would hold
  // their inactivity warnings and hang-ups.)
  usleep(2000000);
  Use before;
  for (auto& door : doors) before = before + UseOf(door->Pid());
  // What they send meanwhile (a status minute each at most) fits their buffers.
  usleep(static_cast<useconds_t>(kCrowdSeconds * 1e6));
  Use after;
  for (auto& door : doors) after = after + UseOf(door->Pid());
  for (auto& door : doors) Stop(*door);
  const Use used = after - before;
  const Use floor = SleepersUse(crowd, 60, kCrowdSeconds);
  std::printf("%d waiting doors, %.0f s  %.1f wake-ups a second, %.4f%% of a core (floor: %.1f, %.4f%%)\n", crowd,
              kCrowdSeconds, used.wakeups / kCrowdSeconds, used.cpu / kCrowdSeconds * 100,
              floor.wakeups / kCrowdSeconds, floor.cpu / kCrowdSeconds * 100);
}

// The kernel lets a poll of T run up to T/1000 late; the door's long waits
// go through a timerfd, which it does not slack.
void OnTime() {
  constexpr int kWaitMs = 3000;
  constexpr int kRuns = 3;
  gw::WakeTimer timer;
  std::vector<double> plain, door;
  for (int i = 0; i < kRuns; ++i) {
    Clock::time_point start = Clock::now();
    poll(nullptr, 0, kWaitMs);
    plain.push_back(Since(start) * 1e3 - kWaitMs);
    start = Clock::now();
    timer.Poll(nullptr, 0, kWaitMs);
    door.push_back(Since(start) * 1e3 - kWaitMs);
  }
  std::printf("a wait of %d ms ends      %.3f ms late (median of %d; a plain poll: %.3f ms late)\n", kWaitMs,
              Percentile(door, 0.5), kRuns, Percentile(plain, 0.5));
}

// What a view sent and what it cost.
struct ViewRun {
  double bytes = 0, seconds = 0, cpu = 0, peakMiB = 0;
  size_t pages = 0;
};

// The view's bytes, page by page, over a socket pair or a pty line.
std::vector<std::string> View(gw::e2e::Line line, ViewRun& run) {
  const Call call("SAM", "SYSOP", kLargeList);
  gw::e2e::DoorOptions options = Call::Options(false);
  options.line = line;
  DoorProcess door(call.dir, Call::kArgs, options);
  Expect(door, kMenuPrompt);
  door.ForgetCallerBytes();
  const Use before = UseOf(door.Pid());
  const Clock::time_point start = Clock::now();
  door.CallerSends("v");
  const int prompts = (kLargeList + gw::bench::kNamesPerPage - 1) / gw::bench::kNamesPerPage - 1;
  std::vector<std::string> pages;
  for (int page = 0; page < prompts; ++page) {
    Expect(door, "Continue [Y/n]? ");  // nothing follows it until the key
    run.bytes += static_cast<double>(door.CallerBytes().size());
    pages.push_back(door.CallerBytes());
    door.ForgetCallerBytes();
    door.CallerSends("y");
  }
  Expect(door, "Press a key to continue", 60);
  run.seconds = Since(start);
  run.cpu = (UseOf(door.Pid()) - before).cpu;
  run.bytes += static_cast<double>(door.CallerBytes().size());
  pages.push_back(door.CallerBytes());
  run.pages = pages.size();
  run.peakMiB = PeakMiB(door.Pid());
  Stop(door);
  return pages;
}

// The floor of the view: a process that sends the same pages on the same
// kind of line, each after the caller's key, and does nothing else.
ViewRun ViewFloor(const std::vector<std::string>& pages, gw::e2e::Line line) {
  const DoorDir dir;
  gw::e2e::DoorOptions options = Call::Options(false);
  options.line = line;
  DoorProcess sender(dir, DoorProcess::InChild([&pages] {
    const char* pty = std::getenv("GATEWD_COM1");
    const int fd = pty != nullptr && pty[0] == '/' ? open(pty, O_RDWR | O_NOCTTY) : 3;
    for (const std::string& page : pages) {
      char key;
      if (read(fd, &key, 1) != 1) return 1;
      for (size_t at = 0; at < page.size();) {
        const ssize_t n = write(fd, page.data() + at, page.size() - at);
        if (n <= 0) return 1;
        at += static_cast<size_t>(n);
      }
    }
    pause();
    return 0;
  }), options);
  ViewRun run;
  const Use before = UseOf(sender.Pid());
  const Clock::time_point start = Clock::now();
  for (size_t page = 0; page < pages.size(); ++page) {
    sender.CallerSends(page == 0 ? "v" : "y");
    const bool last = page + 1 == pages.size();
    Expect(sender, last ? "Press a key to continue" : "Continue [Y/n]? ", 60);
    run.bytes += static_cast<double>(sender.CallerBytes().size());
    sender.ForgetCallerBytes();
  }
  run.seconds = Since(start);
  run.cpu = (UseOf(sender.Pid()) - before).cpu;
  Stop(sender);
  run.pages = pages.size();
  return run;
}

// The view beside its floor on each kind of line, in turns so that the
// machine's load falls on both alike: processor time a page (goal: at most
// 1.2 times the floor's) and throughput (at least 0.95 of it). Processor
// time from the first key to the last page, start-up and ending left out on
// both sides. Then the same with the bench, the door and the floor on one
// processor: no wake-up crosses processors, so what is left is each side's
// own work, with far less noise.
void ViewAgainstFloor(bool oneProcessor) {
  constexpr int kRounds = 5;
  cpu_set_t all;
  CPU_ZERO(&all);
  sched_getaffinity(0, sizeof all, &all);
  if (oneProcessor) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);  // the processes started from here inherit it
  }
  for (const auto line : {gw::e2e::Line::kSocket, gw::e2e::Line::kPty}) {
    const std::string name = std::string(line == gw::e2e::Line::kSocket ? "socket pair" : "pty") +
                             (oneProcessor ? ", one processor" : "");
    std::vector<double> doorUs, floorUs, processor, throughput;
    double mib = 0;
    for (int round = 0; round < kRounds; ++round) {
      ViewRun door;
      const ViewRun floor = ViewFloor(View(line, door), line);
      doorUs.push_back(door.cpu / static_cast<double>(door.pages) * 1e6);
      floorUs.push_back(floor.cpu / static_cast<double>(floor.pages) * 1e6);
      processor.push_back(doorUs.back() / floorUs.back());
      throughput.push_back((door.bytes / door.seconds) / (floor.bytes / floor.seconds));
      mib = door.bytes / 1048576;
      if (round == 0 && !oneProcessor && line == gw::e2e::Line::kSocket)
        std::printf("peak memory after view    %.1f MiB\n", door.peakMiB);
    }
    const auto range = [](const std::vector<double>& v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f to %.2f", *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
      return std::string(text);
    };
    std::printf("view of %d records, %s, %.2f MiB, medians of %d turns: %.1f us a page (floor %.1f); processor"
                " %.2fx the floor (%s), throughput %.2f of it (%s)\n",
                kLargeList, name.c_str(), mib, kRounds, Percentile(doorUs, 0.5), Percentile(floorUs, 0.5),
                Percentile(processor, 0.5), range(processor).c_str(), Percentile(throughput, 0.5),
                range(throughput).c_str());
  }
  sched_setaffinity(0, sizeof all, &all);
}

void CheckMemory(int64_t records) {
  const Call call("JOHN", "DOE", records);
  DoorProcess door = call.Start();
  Expect(door, "You weren't on the list", 30);
  const double peak = PeakMiB(door.Pid());
  const double cpu = Stop(door);
  std::printf("peak memory, check of %-6lld %.1f MiB (processor %.3f s)\n", static_cast<long long>(records),
              peak, cpu);
}

}  // namespace

// With names (startup echo idle waiting crowd ontime view memory), only those parts;
// crowd=N is the crowd of N doors.
int main(int argc, char** argv) {
  std::vector<std::string> only(argv + 1, argv + argc);
  int crowd = kCrowd;
  for (std::string& name : only) {
    if (name.rfind("crowd=", 0) != 0) continue;
    crowd = std::stoi(name.substr(6));
    name = "crowd";
  }
  const auto part = [&only](const char* name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  try {
    if (part("startup")) StartUp();
    if (part("echo")) KeyEcho();
    if (part("idle")) Idle();
    if (part("waiting")) WaitingMinute();
    if (part("crowd")) WaitingCrowd(crowd);
    if (part("ontime")) OnTime();
    if (part("view")) {
      ViewAgainstFloor(false);
      ViewAgainstFloor(true);
    }
    if (part("memory")) {
      CheckMemory(10);
      CheckMemory(kLargeList);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "process_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
