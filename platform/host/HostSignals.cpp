#include "platform/host/HostSignals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace gw {

HostSignals::HostSignals() {
  sigemptyset(&watched_);
  // A signal the sysop's setup ignores (nohup) stays ignored.
  for (int sig : {SIGHUP, SIGTERM}) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if (current.sa_handler != SIG_IGN) sigaddset(&watched_, sig);
  }
  pthread_sigmask(SIG_SETMASK, nullptr, &oldMask_);
  fd_ = signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC);
  sigaction(SIGPIPE, nullptr, &oldPipe_);
  Watch();
}

HostSignals::~HostSignals() {
  Release();
  if (fd_ >= 0) close(fd_);
}

void HostSignals::Watch() {
  if (watching_) return;
  watching_ = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  if (fd_ >= 0) pthread_sigmask(SIG_BLOCK, &watched_, nullptr);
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
      caught_ = true;
      last_ = static_cast<int>(info.ssi_signo);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace gw
