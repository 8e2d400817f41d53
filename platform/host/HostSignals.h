// The signals a door on a host must answer. SIGHUP, SIGTERM and every other
// signal that would end the program (SIGINT, SIGQUIT, SIGUSR1, SIGALRM ...;
// the faults aside) are blocked and read from a signalfd, so that they are
// noticed at the next poll (the serial driver reports them as a lost
// carrier) instead of killing the door with the terminal and the line still
// in its modes, and with a return code the BBS cannot read. The SIGPIPE of
// the door's own write to a dead line is no ending (the write fails, and the
// carrier tells); one sent by another process is. Everything is put back as
// found for any program the door starts.
//
// A fault (SIGSEGV, SIGABRT, SIGBUS, SIGFPE) is not waited for: while a tty
// of the caller's line or the local console's terminal is guarded, the
// fault puts its settings back before the program goes, and then goes on to
// whatever handled it before. An ending signal that is not watched (a
// console without HostSignals) does the same while nothing else handles it.
#pragma once

#include <signal.h>
#include <termios.h>

namespace gw {

// The terminals a fatal signal puts back as found: `fd`'s settings, and the
// leave sequence (attributes off, cursor shown) written to `leaveFd` when it
// is not -1. Guard is false when that one is guarded already.
enum class GuardedTty { kLine, kConsole };
class TtyGuard {
 public:
  virtual bool Guard(GuardedTty which, int fd, const termios& found, int leaveFd) = 0;
  virtual void Unguard(GuardedTty which) = 0;

 protected:
  ~TtyGuard() = default;
};
// The one guard, over the one static a signal handler can reach.
TtyGuard& FatalSignalRestore();

class HostSignals {
 public:
  HostSignals();   // starts watching
  ~HostSignals();  // restores the mask and the dispositions as found
  HostSignals(const HostSignals&) = delete;
  HostSignals& operator=(const HostSignals&) = delete;

  // The descriptor to poll; -1 when nothing is watched.
  int Fd() const { return fd_; }
  // True once a watched signal has arrived (it stays true).
  bool Caught();
  // What Caught last found, without reading: for a check right after a
  // poll that had the descriptor in it.
  bool Seen() const { return caught_; }
  int LastSignal() const { return last_; }
  // A SIGWINCH came since the last call (read by Caught): the terminal's
  // size is to be asked again.
  bool TakeResized() {
    const bool resized = resized_;
    resized_ = false;
    return resized;
  }

  // Before the door's image is replaced: mask and dispositions as found.
  // A signal that was already waiting is taken first, so that putting the
  // mask back does not kill the door on the spot.
  void Release();
  // Watch again after a replacement that failed.
  void Watch();
  // In a forked child before exec: mask and dispositions as found. Only
  // async-signal-safe calls.
  void ResetInChild() const;

  // The caller's tty `fd` and its settings as found, put back at a fault;
  // Unguard when they have been put back in the ordinary way.
  void GuardTty(int fd, const termios& found);
  void UnguardTty();

 private:
  void Drain();
  bool guarding_ = false;

  sigset_t watched_{};
  sigset_t oldMask_{};
  struct sigaction oldPipe_ {};
  int fd_ = -1;
  bool watching_ = false;
  bool caught_ = false;
  bool resized_ = false;
  int last_ = 0;
};

}  // namespace gw
