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

// The signals that end the program at once. The faults come first: they
// are taken over always (and passed on to whatever handled them before);
// the others only while nothing else handles or ignores them (they reach a
// handler only while not watched: a console without a HostSignals).
constexpr int kFatal[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kFatalCount = sizeof kFatal / sizeof kFatal[0];
constexpr int kFaultCount = 4;
constexpr int kSlots = 2;  // the caller's line, the local console

constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\r\n";

void OnFatal(int sig);

// What a fatal signal's handler needs to put the terminals back, as it has
// nothing else to reach.
class Restore : public TtyGuard {
 public:
  bool Guard(GuardedTty which, int fd, const termios& found, int leaveFd) override {
    Slot& slot = slots_[static_cast<int>(which)];
    if (slot.armed) return false;
    slot.fd = fd;
    slot.saved = found;
    slot.leaveFd = leaveFd;
    if (!installed_) Install();
    slot.armed = 1;
    return true;
  }

  void Unguard(GuardedTty which) override {
    slots_[static_cast<int>(which)].armed = 0;
    for (const Slot& slot : slots_)
      if (slot.armed) return;
    if (installed_) Uninstall();
  }

  // In the handler: only async-signal-safe calls.
  void Fatal(int sig) {
    for (Slot& slot : slots_) {
      if (!slot.armed) continue;
      tcsetattr(slot.fd, TCSANOW, &slot.saved);
      if (slot.leaveFd >= 0) {
        const ssize_t ignored = write(slot.leaveFd, kLeaveScreen, sizeof kLeaveScreen - 1);
        (void)ignored;
      }
      slot.armed = 0;
    }
    for (int i = 0; i < kFatalCount; ++i)
      if (kFatal[i] == sig) sigaction(sig, &previous_[i], nullptr);
    // Delivered once the handler returns (a fault simply recurs), to the
    // handler that was there before, or to the default action.
    raise(sig);
  }

 private:
  struct Slot {
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios saved{};
    int leaveFd = -1;  // where the leave sequence goes, -1 for none; never blocks
  };

  void Install() {
    struct sigaction action = {};
    action.sa_handler = OnFatal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kFatalCount; ++i) {
      sigaction(kFatal[i], nullptr, &previous_[i]);
      if (i < kFaultCount || previous_[i].sa_handler == SIG_DFL) sigaction(kFatal[i], &action, nullptr);
    }
    installed_ = true;
  }

  void Uninstall() {
    for (int i = 0; i < kFatalCount; ++i) {
      struct sigaction current = {};
      sigaction(kFatal[i], nullptr, &current);
      // A handler installed after ours stays.
      if (current.sa_handler == OnFatal) sigaction(kFatal[i], &previous_[i], nullptr);
    }
    installed_ = false;
  }

  Slot slots_[kSlots];
  bool installed_ = false;
  struct sigaction previous_[kFatalCount] = {};
};

// The one static of the signal handling.
Restore g_restore;

void OnFatal(int sig) { g_restore.Fatal(sig); }

}  // namespace

TtyGuard& FatalSignalRestore() { return g_restore; }

void HostSignals::GuardTty(int fd, const termios& found) {
  if (!guarding_) guarding_ = g_restore.Guard(GuardedTty::kLine, fd, found, -1);
}

void HostSignals::UnguardTty() {
  if (!guarding_) return;
  g_restore.Unguard(GuardedTty::kLine);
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
