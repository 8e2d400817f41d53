#include "platform/host/HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/Dos.h"
#include "platform/WriteAll.h"

namespace gw {

namespace {

void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

// Every descriptor from 3 up is closed at exec, except `keep`. No
// allocation, so that a forked child may call it.
void CloseOnExecAllBut(const int* keep, size_t count) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    const long max = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 3; fd < max; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  for (size_t i = 0; i < count; ++i)
    if (keep[i] >= 0) fcntl(keep[i], F_SETFD, fcntl(keep[i], F_GETFD) & ~FD_CLOEXEC);
}

}  // namespace

HostProcess::HostProcess(int consoleIn, int consoleOut, const DosFiles& files, ProcessHooks hooks,
                         std::string shell)
    : consoleIn_(consoleIn),
      consoleOut_(consoleOut),
      files_(files),
      hooks_(std::move(hooks)),
      shell_(std::move(shell)) {}

void HostProcess::ReplaceWith(const std::string& dosName) {
  const std::string path = files_.HostPath(dosName);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw DosError{kFileNotFound};
  // Before anything is handed back or the last words are said: a file that
  // cannot run fails here, so the call is told and logged once, as a failure.
  if (access(path.c_str(), X_OK) != 0) throw DosError{DosErrorFromErrno(errno)};

  Call(hooks_.beforeExec);
  const std::vector<int> keep = hooks_.lineFds ? hooks_.lineFds() : std::vector<int>{};
  // Files the door still has open end with it; the caller's line stays.
  CloseOnExecAllBut(keep.data(), keep.size());
  Call(lastWords_);
  const std::string argv0 = path.substr(path.rfind('/') + 1);
  char* const argv[] = {const_cast<char*>(argv0.c_str()), nullptr};
  execve(path.c_str(), argv, environ);
  const int err = errno;
  Call(hooks_.afterFailedExec);
  throw DosError{err == ENOENT ? kFileNotFound : DosErrorFromErrno(err)};
}

void HostProcess::RunShell() {
  // Without a keyboard the sysop could not use it; never give it the line.
  if (consoleIn_ < 0) throw DosError{kIllegalFunctionCall};
  const char* shell = shell_.c_str();
  const int out = consoleOut_ >= 0 ? consoleOut_ : consoleIn_;

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw DosError{errno == ENOMEM ? kOutOfMemory : kIllegalFunctionCall};

  Call(hooks_.beforeShell);
  // As a shell's caller does: keys that interrupt the shell's commands
  // must not end the door.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  // The terminal's foreground group: a shell with job control takes it, and
  // one that dies (killed, crashed) never gives it back.
  const pid_t foreground = isatty(consoleIn_) ? tcgetpgrp(consoleIn_) : -1;
  const pid_t pid = fork();
  if (pid == 0) {
    Call(hooks_.inChild);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (consoleIn_ != 0) dup2(consoleIn_, 0);
    if (out != 1) dup2(out, 1);
    if (out != 2) dup2(out, 2);
    CloseOnExecAllBut(nullptr, 0);
    char* const argv[] = {const_cast<char*>(shell), nullptr};
    execvp(shell, argv);
    const int err = errno;
    WriteFd(report[1], std::string_view(reinterpret_cast<const char*>(&err), sizeof err));
    _exit(127);
  }
  const int forkErr = errno;
  close(report[1]);

  int childErr = 0;
  bool failed = false;
  if (pid < 0) {
    failed = true;
    childErr = forkErr;
  } else {
    ssize_t n;
    do {
      n = read(report[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    failed = n == static_cast<ssize_t>(sizeof childErr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (foreground > 0 && foreground == getpgrp() && tcgetpgrp(consoleIn_) != foreground) {
      // From the background, taking the terminal back raises SIGTTOU.
      struct sigaction oldTtou {};
      sigaction(SIGTTOU, &ignore, &oldTtou);
      tcsetpgrp(consoleIn_, foreground);
      sigaction(SIGTTOU, &oldTtou, nullptr);
    }
  }
  close(report[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  Call(hooks_.afterShell);
  if (failed) throw DosError{childErr == ENOMEM ? kOutOfMemory : kIllegalFunctionCall};
}

}  // namespace gw
