#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/HostSignals.h"

namespace gw {
namespace {

bool Blocked(int sig) {
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

bool Ignored(int sig) {
  struct sigaction sa {};
  sigaction(sig, nullptr, &sa);
  return sa.sa_handler == SIG_IGN;
}

// Every signal that would end the door is noticed instead; the faults keep
// their default action and their core dumps.
TEST(HostSignals, EndingSignalsAreCaughtNotFatal) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGRTMIN + 3}) {
    {
      HostSignals signals;
      EXPECT_FALSE(signals.Caught());
      kill(getpid(), sig);
      EXPECT_TRUE(signals.Caught()) << sig;
      EXPECT_TRUE(signals.Caught()) << sig;  // it stays noticed
      EXPECT_EQ(signals.LastSignal(), sig);
    }
    EXPECT_FALSE(Blocked(sig)) << sig;
  }
  HostSignals signals;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGCHLD})
    EXPECT_FALSE(Blocked(sig)) << sig;
}

// A resized terminal wakes the wait through the same descriptor, and ends
// nothing.
TEST(HostSignals, ResizeIsNoEnding) {
  {
    HostSignals signals;
    EXPECT_FALSE(signals.TakeResized());
    kill(getpid(), SIGWINCH);
    EXPECT_FALSE(signals.Caught());
    EXPECT_TRUE(signals.TakeResized());
    EXPECT_FALSE(signals.TakeResized());
  }
  EXPECT_FALSE(Blocked(SIGWINCH));
}

// A write to a pipe nobody reads fails and is no ending; SIGPIPE sent by
// another process is one.
TEST(HostSignals, OwnBrokenPipeIsNoEndingButASentOneIs) {
  HostSignals signals;
  int pp[2];
  ASSERT_EQ(pipe(pp), 0);
  close(pp[0]);
  EXPECT_EQ(write(pp[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(pp[1]);
  EXPECT_FALSE(signals.Caught());
  const pid_t parent = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kill(parent, SIGPIPE);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(signals.Caught());
  EXPECT_EQ(signals.LastSignal(), SIGPIPE);
}

TEST(HostSignals, EverythingAsFoundWhenReleased) {
  ASSERT_FALSE(Ignored(SIGPIPE));
  HostSignals signals;
  EXPECT_TRUE(Blocked(SIGPIPE));
  EXPECT_TRUE(Blocked(SIGHUP));
  signals.Release();
  EXPECT_FALSE(Blocked(SIGPIPE));
  EXPECT_FALSE(Blocked(SIGHUP));
  EXPECT_FALSE(Blocked(SIGTERM));
  signals.Watch();
  EXPECT_TRUE(Blocked(SIGPIPE));
  EXPECT_TRUE(Blocked(SIGTERM));
  kill(getpid(), SIGTERM);
  EXPECT_TRUE(signals.Caught());
}

TEST(HostSignals, HangUpIgnoredByTheSysopStaysIgnored) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &old);
  {
    HostSignals signals;
    kill(getpid(), SIGHUP);
    EXPECT_FALSE(signals.Caught());
  }
  EXPECT_TRUE(Ignored(SIGHUP));
  sigaction(SIGHUP, &old, nullptr);
}

// One restore for both terminals: a fault puts the caller's line and the
// local console back as found, the console with its leave sequence, and
// the program still ends by the fault.
TEST(FatalSignalRestore, FaultPutsBothTerminalsBack) {
  int master[2], slave[2];
  for (int i = 0; i < 2; ++i) ASSERT_EQ(openpty(&master[i], &slave[i], nullptr, nullptr, nullptr), 0);
  termios found[2];
  for (int i = 0; i < 2; ++i) tcgetattr(slave[i], &found[i]);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGABRT, SIG_DFL);
    TtyGuard& guard = FatalSignalRestore();
    for (int i = 0; i < 2; ++i) {
      termios raw = found[i];
      cfmakeraw(&raw);
      tcsetattr(slave[i], TCSANOW, &raw);
    }
    if (!guard.Guard(GuardedTty::kLine, slave[0], found[0], -1)) _exit(2);
    if (!guard.Guard(GuardedTty::kConsole, slave[1], found[1], slave[1])) _exit(2);
    if (guard.Guard(GuardedTty::kConsole, slave[1], found[1], slave[1])) _exit(3);  // held already
    abort();
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  for (int i = 0; i < 2; ++i) {
    termios now{};
    tcgetattr(slave[i], &now);
    EXPECT_EQ(now.c_lflag, found[i].c_lflag) << i;
    EXPECT_EQ(now.c_iflag, found[i].c_iflag) << i;
    EXPECT_EQ(now.c_oflag, found[i].c_oflag) << i;
  }
  char left[64] = {};
  pollfd p{master[1], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  const ssize_t n = read(master[1], left, sizeof left - 1);
  // Written once the mode is back: its line end as the terminal makes it.
  EXPECT_EQ(std::string(left, n > 0 ? static_cast<size_t>(n) : 0).substr(0, 10), "\x1b[0m\x1b[?25h");
  for (int i = 0; i < 2; ++i) {
    close(master[i]);
    close(slave[i]);
  }
}

}  // namespace
}  // namespace gw
