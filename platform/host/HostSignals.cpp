#include "platform/host/HostSignals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace gw {

namespace {

// Every signal whose default action ends the program, other than the faults
// (they keep their core dumps): each one is an ending that the door takes in
// its own way, with its own return code.
bool EndsTheProgram(int sig) {
  switch (sig) {
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGTERM: case SIGUSR1: case SIGUSR2:
    case SIGPIPE: case SIGALRM: case SIGXCPU: case SIGXFSZ: case SIGVTALRM: case SIGPROF: case SIGIO:
    case SIGPWR: case SIGSTKFLT:
      return true;
    default:
      return sig >= SIGRTMIN && sig <= SIGRTMAX;
  }
}

constexpr int kFaults[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr int kFaultCount = sizeof kFaults / sizeof kFaults[0];

// What a fault handler needs and has no other way to reach (the console
// keeps one of its own for its terminal).
struct TtyRestore {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios saved{};
  struct sigaction previous[kFaultCount] = {};
};
TtyRestore g_line;

void OnFault(int sig) {
  if (g_line.armed) {
    tcsetattr(g_line.fd, TCSANOW, &g_line.saved);
    g_line.armed = 0;
  }
  for (int i = 0; i < kFaultCount; ++i)
    if (kFaults[i] == sig) sigaction(sig, &g_line.previous[i], nullptr);
  raise(sig);  // delivered on return, to the handler before ours
}

}  // namespace

void HostSignals::GuardTty(int fd, const termios& found) {
  if (guarding_ || g_line.armed) return;
  g_line.fd = fd;
  g_line.saved = found;
  struct sigaction action = {};
  action.sa_handler = OnFault;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFaultCount; ++i) sigaction(kFaults[i], &action, &g_line.previous[i]);
  g_line.armed = 1;
  guarding_ = true;
}

void HostSignals::UnguardTty() {
  if (!guarding_) return;
  g_line.armed = 0;
  for (int i = 0; i < kFaultCount; ++i) {
    struct sigaction current = {};
    sigaction(kFaults[i], nullptr, &current);
    // A handler installed after ours stays.
    if (current.sa_handler == OnFault) sigaction(kFaults[i], &g_line.previous[i], nullptr);
  }
  guarding_ = false;
}

HostSignals::HostSignals() {
  sigemptyset(&watched_);
  // A signal the sysop's setup ignores (nohup) stays ignored.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!EndsTheProgram(sig)) continue;
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if (current.sa_handler != SIG_IGN) sigaddset(&watched_, sig);
  }
  sigaddset(&watched_, SIGWINCH);  // no ending: the sysop's terminal was resized
  pthread_sigmask(SIG_SETMASK, nullptr, &oldMask_);
  fd_ = signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC);
  sigaction(SIGPIPE, nullptr, &oldPipe_);
  Watch();
}

HostSignals::~HostSignals() {
  UnguardTty();
  Release();
  if (fd_ >= 0) close(fd_);
}

void HostSignals::Watch() {
  if (watching_) return;
  watching_ = true;
  // Blocked, SIGPIPE too: a write to a dead line fails with EPIPE and its
  // signal is passed over in Drain.
  if (fd_ >= 0) {
    pthread_sigmask(SIG_BLOCK, &watched_, nullptr);
    return;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void HostSignals::Release() {
  if (!watching_) return;
  Drain();
  ResetInChild();
  watching_ = false;
}

void HostSignals::ResetInChild() const {
  sigaction(SIGPIPE, &oldPipe_, nullptr);
  pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

bool HostSignals::Caught() {
  if (!caught_) Drain();
  return caught_;
}

void HostSignals::Drain() {
  if (fd_ < 0) return;
  struct signalfd_siginfo info {};
  for (;;) {
    const ssize_t n = read(fd_, &info, sizeof info);
    if (n == static_cast<ssize_t>(sizeof info)) {
      // The door's own write to a line that is gone: the carrier tells.
      if (info.ssi_signo == SIGPIPE && static_cast<pid_t>(info.ssi_pid) == getpid()) continue;
      if (info.ssi_signo == SIGWINCH) {
        resized_ = true;
        continue;
      }
      caught_ = true;
      last_ = static_cast<int>(info.ssi_signo);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace gw
