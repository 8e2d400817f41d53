#include "platform/host/HostPlatform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Dos.h"
#include "platform/console/Cp437.h"
#include "platform/console/TerminalWriter.h"
#include "platform/files/FileIdentity.h"
#include "platform/host/CallLog.h"

namespace gw {

namespace {

// The terminal device a path names; 0 for none. /dev/tty is the
// controlling terminal, whichever device that is.
unsigned DeviceAt(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  if (st.st_rdev != makedev(5, 0)) return static_cast<unsigned>(st.st_rdev);
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty < 0) return 0;
  const unsigned dev = TtyDevice(tty);
  close(tty);
  return dev;
}

// The terminal device a port's line is on; 0 for none (a socket, a pipe).
unsigned LineDevice(const PortName& name) {
  switch (name.kind) {
    case PortName::Kind::kStdio:
      return TtyDevice(0) != 0 ? TtyDevice(0) : TtyDevice(1);
    case PortName::Kind::kDescriptor:
      return name.fd >= 0 ? TtyDevice(name.fd) : 0;
    case PortName::Kind::kDevice:
      return DeviceAt(name.path);
    case PortName::Kind::kTcp:
      break;
  }
  return 0;
}

// Whether the line is standard input or output is told by what the
// descriptors are (the same open file, the same terminal device), never by
// how the port names them: /dev/tty, /proc/self/fd/0, a copy of 0, the
// pty's own name are all the terminal on 0.
bool LineIsStdio(const PortName& name) {
  if (name.kind == PortName::Kind::kStdio) return true;
  if (name.kind == PortName::Kind::kDescriptor && name.fd >= 0 &&
      (name.fd <= 1 || SameOpenFile(name.fd, 0) || SameOpenFile(name.fd, 1)))
    return true;
  const unsigned dev = LineDevice(name);
  return dev != 0 && (dev == TtyDevice(0) || dev == TtyDevice(1));
}

// Every line a door may open (only the drop file's port's, when known): each
// GATEWD_COM<n>, and the standard device /dev/ttyS<n-1> of an unnamed port n
// when it is the terminal the door was started on or its controlling one
// (a door started by a getty on the caller's serial line). A line named for
// port 0 counts whatever the drop file says while standard input is a
// terminal: the door script names it for the connection the BBS starts its
// doors on, so keys typed there are a caller's, never the sysop's, even
// beside a socket that a DOOR32.SYS hands down.
std::vector<PortName> AllLines(const HostConfig& config) {
  std::vector<PortName> lines;
  const bool keyboardOnStdin = isatty(0) != 0;
  const auto mayBe = [&config, keyboardOnStdin](int port) {
    return (port == 0 && keyboardOnStdin) || !config.knownPort || *config.knownPort == port;
  };
  for (const auto& [port, value] : config.ports)
    if (mayBe(port)) lines.push_back(NamePort(port, value.c_str()));
  // The serial ports are character major 4 from minor 64 on (/dev/ttyS0).
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  for (const int fd : {0, 1, 2, tty}) {
    const unsigned dev = fd >= 0 ? TtyDevice(fd) : 0;
    if (dev == 0 || major(dev) != 4 || minor(dev) < 64) continue;
    const int port = static_cast<int>(minor(dev)) - 63;
    if (mayBe(port) && config.ports.count(port) == 0 && config.unusable.count(port) == 0)
      lines.push_back(NamePort(port, nullptr));
  }
  if (tty >= 0) close(tty);
  return lines;
}

bool SocketOrPipe(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode));
}

// Two descriptors reach the same line: the same open file, or the same
// terminal device.
bool SameLine(int a, int b) {
  if (a < 0 || b < 0) return false;
  if (SameOpenFile(a, b)) return true;
  const unsigned dev = TtyDevice(a);
  return dev != 0 && dev == TtyDevice(b);
}

// Whether standard error is one of the lines: then nothing meant for the
// sysop is written there.
bool StderrOnALine(const std::vector<PortName>& lines) {
  const unsigned dev = TtyDevice(2);
  for (const PortName& name : lines) {
    if (name.kind == PortName::Kind::kStdio && (SameLine(2, 0) || SameLine(2, 1))) return true;
    if (name.kind == PortName::Kind::kDescriptor && SameLine(2, name.fd)) return true;
    if (dev != 0 && LineDevice(name) == dev) return true;
  }
  return false;
}

}  // namespace

ConsoleChoice ChooseConsole(const HostConfig& config) {
  ConsoleChoice c;
  c.inputNotKeyboard = SocketOrPipe(0);
  bool lineIsStdio = false;
  std::vector<unsigned> lineDevices;
  const std::vector<PortName> lines = AllLines(config);
  c.stderrIsLine = StderrOnALine(lines);
  for (const PortName& name : lines) {
    lineIsStdio = lineIsStdio || LineIsStdio(name);
    if (const unsigned dev = LineDevice(name); dev != 0) lineDevices.push_back(dev);
  }
  if (!lineIsStdio) {
    c.inFd = c.inputNotKeyboard ? -1 : 0;
    c.outFd = 1;
    return c;
  }
  // The line has standard input and output: the sysop's terminal is the
  // controlling one, when it is not the line itself.
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return c;
  const unsigned dev = TtyDevice(tty);
  if (dev == 0 || dev == TtyDevice(0) || dev == TtyDevice(1) ||
      std::find(lineDevices.begin(), lineDevices.end(), dev) != lineDevices.end()) {
    close(tty);
    return c;
  }
  c.inFd = c.outFd = tty;
  c.ownTty = true;
  return c;
}

void OpenMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) close(null);
  }
}

HostPlatform::HostPlatform(const HostConfig& config)
    : config_(config),
      choice_(ChooseConsole(config_)),
      console_(std::make_unique<HostConsole>(choice_.inFd, choice_.outFd, &FatalSignalRestore())),
      serial_(signals_, config_, 10000, 1500, [this](int in, int out) { return AcceptLine(in, out); }),
      files_(config_.drives),
      sysop_(config_.console.c_str()),
      stderrIsLine_(choice_.stderrIsLine),
      loop_([this](pollfd* fds, nfds_t count, int timeoutMs) { return wake_.Poll(fds, count, timeoutMs); }),
      signalSource_(signals_, *console_),
      frame_(*console_),
      line_(serial_, ticks_),
      keys_(*console_, ticks_),
      viewer_(sysop_, *console_),
      listener_(sysop_, *console_) {
  for (PollSource* source :
       std::initializer_list<PollSource*>{&signalSource_, &frame_, &line_, &keys_, &viewer_, &listener_})
    loop_.Add(*source);
  console_->UsePass(&loop_);
  serial_.UsePass(&loop_);
  if (!sysop_.Problem().empty() && !stderrIsLine_) {
    const std::string note = std::string(kProgramName) + ": no console socket: " + sysop_.Problem() + "\n";
    WriteWithoutWaiting(2, note);
  }
  ProcessHooks hooks;
  hooks.beforeShell = [this] { console_->Suspend(); };
  hooks.afterShell = [this] { console_->Resume(); };
  hooks.beforeExec = [this] {
    console_->AttachViewer(-1);
    sysop_.Stop();
    console_->Suspend();
    serial_.HandBack();
    signals_.Release();
  };
  hooks.afterFailedExec = [this] {
    signals_.Watch();
    serial_.TakeBack();
    console_->Resume();
    sysop_.Restart();
  };
  hooks.inChild = [this] { signals_.ResetInChild(); };
  hooks.lineFds = [this] { return serial_.LineFds(); };
  process_ = std::make_unique<HostProcess>(choice_.inFd, choice_.outFd, files_, std::move(hooks), config_.shell);
}

bool HostPlatform::AcceptLine(int in, int out) {
  // Known for sure only now: a line that turns out to be the local console
  // is refused before a byte goes either way.
  for (const int line : {in, out})
    if (SameLine(line, choice_.inFd) || SameLine(line, choice_.outFd)) return false;
  // Until now standard error was taken for the caller's when any line might
  // be on it; the line known, it is exactly whether it is on this one.
  stderrIsLine_ = SameLine(2, in) || SameLine(2, out);
  return true;
}

HostPlatform::~HostPlatform() {
  serial_.Close();
  console_.reset();  // the terminal as found before its descriptor goes
  if (choice_.ownTty) close(choice_.inFd);
}

void HostPlatform::NoteInCallLog(std::string_view line) {
  if (!config_.log.empty()) (void)AppendCallLog(config_.log, Cp437ToUtf8(line));
}

void HostPlatform::NextDue(uint32_t tick) {
  due_ = tick;
  dueTold_ = true;
}

void HostPlatform::EndBySignal() {
  if (!serial_.IsOpen() && signals_.Seen())
    throw ProgramExit{0, std::string(kProgramName) + ": ended by signal " + std::to_string(signals_.LastSignal()),
                      Ending::kSignal};
}

void HostPlatform::Idle() {
  if (console_->MillisToFrame() == 0) console_->Refresh();
  if (!serial_.IsOpen() && !told_ && choice_.inputNotKeyboard && choice_.inFd < 0 && !stderrIsLine_) {
    told_ = true;
    WriteWithoutWaiting(2, std::string(kProgramName) + ": standard input is not a terminal: no local keys\n");
  }
  EndBySignal();
  // Until the next thing due; the sources add their own looks. An
  // interrupted wait comes back at once.
  const int timeout = dueTold_ ? ticks_.MillisToTick(due_) : ticks_.MillisToNextTick();
  dueTold_ = false;
  loop_.Wait(timeout);
  EndBySignal();
}

}  // namespace gw
