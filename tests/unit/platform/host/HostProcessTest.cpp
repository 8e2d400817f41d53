#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Dos.h"
#include "platform/host/HostConfig.h"
#include "platform/host/HostProcess.h"
#include "platform/host/HostSignals.h"
#include "support/TempDir.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// A fresh current directory for each test, and a console made of pipes.
class HostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(keys_, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(screen_, O_CLOEXEC), 0);
    close(keys_[1]);  // the shell reads end of input at once
  }
  void TearDown() override {
    close(keys_[0]);
    if (screen_[0] >= 0) close(screen_[0]);
    if (screen_[1] >= 0) close(screen_[1]);
  }
  static void Write(const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(name) << text;
    chmod(name.c_str(), mode);
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string Screen() {
    close(screen_[1]);
    screen_[1] = -1;
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(screen_[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(screen_[0]);
    screen_[0] = -1;
    return got;
  }
  ProcessHooks Recording() {
    ProcessHooks h;
    h.beforeShell = [this] { log += "suspend "; };
    h.afterShell = [this] { log += "resume "; };
    h.beforeExec = [this] { log += "release "; };
    h.afterFailedExec = [this] { log += "retake "; };
    return h;
  }

  std::string log;
  const DosFiles files_;
  int keys_[2] = {-1, -1};
  int screen_[2] = {-1, -1};

 private:
  test::TempDir dir_;
};

uint64_t StatusMask(const std::string& status, const std::string& field) {
  const size_t at = status.find(field + ":");
  return at == std::string::npos ? ~0ULL : std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
}

uint64_t Bit(int sig) { return 1ULL << (sig - 1); }

TEST_F(HostProcessTest, ShellRunsOnTheConsoleWithSignalsAsFound) {
  HostSignals signals;
  const int line = open("/dev/null", O_RDWR);  // stands for the caller's line
  ASSERT_GE(line, 0);
  // Read by grep itself: a shell would clear the mask it was given.
  Write("shell", "#!/usr/bin/env -S grep -h ^Sig /proc/self/status\n", 0755);
  Write("fds.sh",
        "#!/bin/sh\n"
        "[ -e /proc/$$/fd/" + std::to_string(line) + " ] && echo line-inherited\n"
        "echo shell-ran\n",
        0755);
  ProcessHooks hooks = Recording();
  hooks.inChild = [&signals] { signals.ResetInChild(); };
  HostProcess process(keys_[0], screen_[1], files_, hooks, fs::current_path() / "shell");
  process.RunShell();
  const std::string status = Screen();
  ASSERT_EQ(pipe2(screen_, O_CLOEXEC), 0);
  HostProcess again(keys_[0], screen_[1], files_, hooks, fs::current_path() / "fds.sh");
  again.RunShell();

  EXPECT_EQ(log, "suspend resume suspend resume ");
  EXPECT_EQ(Screen(), "shell-ran\n");
  EXPECT_EQ(StatusMask(status, "SigBlk") & (Bit(SIGHUP) | Bit(SIGTERM)), 0u) << status;
  EXPECT_EQ(StatusMask(status, "SigIgn") & (Bit(SIGPIPE) | Bit(SIGINT) | Bit(SIGQUIT)), 0u) << status;
  struct sigaction sa {};
  sigaction(SIGINT, nullptr, &sa);
  EXPECT_NE(sa.sa_handler, SIG_IGN);  // the door's own again
  close(line);
}

TEST_F(HostProcessTest, CommandProcessorIsComspecThenShell) {
  Write("comspec.sh", "#!/bin/sh\necho comspec\n", 0755);
  Write("shell.sh", "#!/bin/sh\necho shell\n", 0755);
  Write("plain.txt", "not a program\n", 0644);
  const std::string here = fs::current_path().string() + "/";
  struct Case {
    const char* comspec;  // null: unset
    const char* shell;
    const char* shown;    // null: DosError 5
  } cases[] = {
      {"comspec.sh", "shell.sh", "comspec\n"},
      {"", "shell.sh", "shell\n"},
      {nullptr, "shell.sh", "shell\n"},
      {nullptr, nullptr, ""},  // /bin/sh, which ends at once on no input
      {"missing.sh", "shell.sh", nullptr},
      {"plain.txt", "shell.sh", nullptr},
  };
  for (const Case& c : cases) {
    // The command processor as main reads it from the environment.
    std::vector<std::string> env;
    const auto set = [&](const char* name, const char* v) {
      if (v != nullptr) env.push_back(std::string(name) + "=" + (*v != '\0' ? here + v : ""));
    };
    set("COMSPEC", c.comspec);
    set("SHELL", c.shell);
    std::vector<const char*> list;
    for (const std::string& e : env) list.push_back(e.c_str());
    list.push_back(nullptr);
    if (screen_[1] < 0) {
      ASSERT_EQ(pipe2(screen_, O_CLOEXEC), 0);
    }
    log.clear();
    HostProcess process(keys_[0], screen_[1], files_, Recording(), ReadHostConfig(list.data()).shell);
    int error = 0;
    try {
      process.RunShell();
    } catch (const DosError& e) {
      error = e.number;
    }
    const std::string label = c.comspec != nullptr ? c.comspec : "(unset)";
    if (c.shown != nullptr) {
      EXPECT_EQ(error, 0) << label;
      EXPECT_EQ(Screen(), c.shown) << label;
    } else {
      EXPECT_EQ(error, 5) << label;
      Screen();
    }
    EXPECT_EQ(log, "suspend resume ") << label;
  }
}

TEST_F(HostProcessTest, NoShellWithoutAKeyboard) {
  HostProcess process(-1, screen_[1], files_, Recording());
  try {
    process.RunShell();
    ADD_FAILURE() << "shell ran without a console";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 5);
  }
  EXPECT_EQ(log, "");
}

TEST_F(HostProcessTest, ReplacementIsFoundByTheDosNameRule) {
  fs::create_directory("Sub");
  Write("GATEEXIT.EXE", "#!/bin/sh\nexit 1\n", 0755);
  Write("Sub/GateExit.Exe", "#!/bin/sh\nexit 2\n", 0755);
  const DosFiles files({{'C', fs::current_path().string()}});
  struct Case {
    const char* dosName;
    int exitCode;  // 100 + the error number when it could not start
  } cases[] = {
      {"GATEEXIT.EXE", 1},
      {"gateexit.exe", 1},
      {"SUB\\GATEEXIT.EXE", 2},
      {"sub/gateexit.exe", 2},
      {"C:\\SUB\\GATEEXIT.EXE", 2},
      {"c:gateexit.exe", 1},
      {"GATEEXIT.COM", 153},
  };
  for (const Case& c : cases) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HostProcess process(-1, -1, files, {});
      try {
        process.ReplaceWith(c.dosName);
      } catch (const DosError& e) {
        _exit(100 + e.number);
      }
      _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << c.dosName;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.dosName;
  }
}

TEST_F(HostProcessTest, ReplacementKeepsOnlyTheLineOpen) {
  // The companion as a script that reports what it was given.
  Write("GATEEXIT.EXE",
        "#!/bin/sh\n"
        "[ -e /proc/$$/fd/21 ] || exit 7\n"
        "[ -e /proc/$$/fd/20 ] && exit 8\n"
        "exit 1\n",
        0755);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int file = open("/dev/null", O_RDONLY);
    dup2(file, 20);                          // a file the door left open
    dup2(file, 21);                          // the caller's line
    fcntl(21, F_SETFD, FD_CLOEXEC);
    ProcessHooks hooks;
    hooks.lineFds = [] { return std::vector<int>{21}; };
    hooks.beforeExec = [] { std::ofstream("released") << "yes"; };
    HostProcess process(-1, -1, files_, hooks);
    try {
      process.ReplaceWith("gateexit.exe");
    } catch (const DosError& e) {
      _exit(100 + e.number);
    }
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Read("released"), "yes");
}

TEST_F(HostProcessTest, ReplacementThatCannotStartRaisesAndUndoesTheHooks) {
  Write("NOTEXEC.EXE", "#!/bin/sh\nexit 1\n", 0644);
  Write("NOPROG.EXE", "\x01\x02 no program format", 0755);
  struct Case {
    const char* name;
    int number;
    const char* log;
  } cases[] = {
      {"GATEEXIT.EXE", 53, ""},  // missing: nothing was handed back
      {"notexec.exe", 70, ""},   // not executable: found out before anything is handed back
      {"noprog.exe", 57, "release retake "},  // exec itself fails: everything taken back
  };
  for (const Case& c : cases) {
    log.clear();
    HostProcess process(-1, -1, files_, Recording());
    try {
      process.ReplaceWith(c.name);
      ADD_FAILURE() << c.name;
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, c.number) << c.name;
    }
    EXPECT_EQ(log, c.log) << c.name;
  }
}

}  // namespace
}  // namespace gw
