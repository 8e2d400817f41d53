/*
 * Runs a program as a child on a pseudo-terminal that serves as its console, with an optional
 * second channel as its line, and lets a test type, read and wait on both. Start opens the console
 * and the line before it forks, because the child inherits them or learns their path through the
 * environment. From then on Pump moves output into console_ and caller_, and the waiting methods
 * call it until their text appears or their time runs out. Wait collects the exit status, and the
 * destructor kills and reaps a child that was never collected.
 */
#include "DoorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace gw::e2e {

namespace fs = std::filesystem;

std::string BinDir() {
  const char* dir = std::getenv("GATEWD_BIN_DIR");
  if (dir != nullptr) return dir;
  // Run by hand: the test binary sits in <build>/tests.
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

void DoorDir::MakeExecutable(const std::string& name) const {
  // The add option keeps the existing bits; without it the file would be left with owner execute
  // alone and a script could no longer be read.
  fs::permissions(Path() + "/" + name, fs::perms::owner_exec, fs::perm_options::add);
}

void DoorDir::AddGateExit() const {
  fs::copy_file(BinDir() + "/GATEEXIT.EXE", Path() + "/GATEEXIT.EXE",
                fs::copy_options::overwrite_existing);
}

namespace {
// A write may take only part of the bytes, so the loop goes on from where it stopped. An
// interrupted write is repeated; after another failure the rest is dropped without a report, so a
// test notices only through what it then fails to see.
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Debian's libfaketime, wherever the machine's architecture puts it.
std::string FakeTimeLibrary() {
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"}) {
    const std::string path = std::string(dir) + "/faketime/libfaketime.so.1";
    if (fs::exists(path)) return path;
  }
  // A bare name leaves the search to the dynamic loader.
  return "libfaketime.so.1";
}

double Elapsed(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A TCP listener on the loopback at a free port, written to `addr`.
int LoopbackListener(sockaddr_in& addr) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which makes bind choose a free one; getsockname then writes the chosen
  // port back for the caller to connect to.
  addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("listen");
  return listener;
}

// Starts telnet on a new pty, connecting to a listener here; returns the
// accepted connection, and the client's pty master and pid.
int StartTelnet(int& master, int& pid) {
  sockaddr_in addr{};
  const int listener = LoopbackListener(addr);
  const std::string port = std::to_string(ntohs(addr.sin_port));
  int slave = -1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  // Programs started later must not inherit this master, or closing it here would no longer hang
  // up the terminal.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid has to come
    // before TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    execl("/usr/bin/telnet", "telnet", "127.0.0.1", port.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  struct pollfd p {listener, POLLIN, 0};
  // If telnet cannot be started, nobody connects; the ten second limit turns that into an
  // exception instead of a hang.
  const int accepted = poll(&p, 1, 10000) == 1 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  if (accepted < 0) throw std::runtime_error("telnet did not connect");
  return accepted;
}
}  // namespace

DoorProcess::DoorProcess(const DoorDir& dir, const std::vector<std::string>& args,
                         DoorOptions options) {
  Start(dir, args, nullptr, options);
}

// The body runs in the forked child without an exec, so a preloaded library would never be loaded
// there.
DoorProcess::DoorProcess(const DoorDir& dir, const InChild& child, DoorOptions options) {
  options.fastClock = false;  // the clock of this process is not faked
  Start(dir, {}, child.body, options);
}

void DoorProcess::Start(const DoorDir& dir, const std::vector<std::string>& args,
                        const std::function<int()>& body, const DoorOptions& options) {
  // A door that has already ended must not take the test down with it.
  signal(SIGPIPE, SIG_IGN);
  int master = -1, slave = -1;
  struct winsize ws {};
  ws.ws_row = 30;
  ws.ws_col = 100;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  consoleFd_ = master;
  {
    struct termios t {};
    tcgetattr(slave, &t);
    // Taken before the fork, while the child cannot yet have changed anything; ConsoleRestored
    // compares against it.
    consoleLflagBefore_ = t.c_lflag;
  }

  // A socket, TCP or telnet line reaches the child as this descriptor, a pty line as the path
  // below. With no line, both keep these initial values.
  int lineChild = -1;
  std::string linePath;
  if (options.line == Line::kSocket) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
      throw std::runtime_error("socketpair");
    lineFd_ = sv[0];
    lineChild = sv[1];
  } else if (options.line == Line::kTcp) {
    struct sockaddr_in addr {};
    const int listener = LoopbackListener(addr);
    lineFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel completes the connection from the listen queue, so connect returns before accept4
    // is called and one thread can do both ends.
    if (connect(lineFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("connect");
    lineChild = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (lineChild < 0) throw std::runtime_error("accept");
  } else if (options.line == Line::kTelnet) {
    // Here lineFd_ is the master of telnet's own terminal: CallerSends types at the client, and
    // the door gets the accepted socket.
    lineChild = StartTelnet(lineFd_, callerPid_);
  } else if (options.line == Line::kPty) {
    int lm = -1, ls = -1;
    if (openpty(&lm, &ls, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    fcntl(lm, F_SETFD, FD_CLOEXEC);
    fcntl(ls, F_SETFD, FD_CLOEXEC);
    struct termios t {};
    tcgetattr(ls, &t);
    // Without raw mode the terminal would echo the caller's bytes back, hold input until a newline
    // and translate line ends.
    cfmakeraw(&t);
    tcsetattr(ls, TCSANOW, &t);
    linePath = ttyname(ls);
    lineFd_ = lm;
    close(ls);  // the door opens the device itself
  }

  const std::string bin = options.program.empty() ? BinDir() + "/GateWd" : options.program;
  const std::string fakeTime = FakeTimeLibrary();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (options.closeStdin) close(0);
    signal(SIGPIPE, SIG_DFL);  // as a BBS starts its doors; only this process ignores it
    if (lineChild >= 0) {
      dup2(lineChild, 3);  // dup2 clears close-on-exec
      if (options.nameLine) setenv("GATEWD_COM1", options.line == Line::kTelnet ? "telnet:fd:3" : "fd:3", 1);
    } else if (!linePath.empty()) {
      setenv("GATEWD_COM1", linePath.c_str(), 1);
    }
    // These come after the line's variable and can replace it, but TERM and the fast clock's
    // variables are set later and win.
    for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
    setenv("TERM", "xterm", 1);
    if (options.fastClock) {
      setenv("LD_PRELOAD", fakeTime.c_str(), 1);
      // The child's clock runs ten times as fast: a 60 second timeout passes in 6 real seconds.
      // The limits in this class are measured in real time by the test process.
      setenv("FAKETIME", "+0 x10", 1);
      // AddressSanitizer otherwise refuses to start when a preloaded library comes before its
      // runtime.
      setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    }
    // Wait reports 126 when the directory cannot be entered and 127 when the program cannot be
    // executed.
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    if (body) _exit(body());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.program.empty() ? "GateWd" : bin.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  // While this process held the slave, the master would never read the EIO that ConsoleReleased
  // looks for.
  close(slave);
  if (lineChild >= 0) {
    // A kept copy holds the line open after the door exits. Otherwise it is closed, so that the
    // door's exit can end the line for CallerLineEnded.
    if (options.bbsHoldsLine)
      bbsCopy_ = lineChild;
    else
      close(lineChild);
  }
}

DoorProcess::~DoorProcess() {
  // After Wait has reaped the child its pid may belong to another process, so it must not be
  // signalled again.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (consoleFd_ >= 0) close(consoleFd_);
  if (bbsCopy_ >= 0) close(bbsCopy_);
  if (lineFd_ >= 0) close(lineFd_);
  if (callerPid_ > 0) {
    kill(callerPid_, SIGKILL);
    waitpid(callerPid_, nullptr, 0);
  }
}

void DoorProcess::CallerSends(const std::string& bytes) {
  if (lineFd_ >= 0) WriteAll(lineFd_, bytes);
}

void DoorProcess::SysopTypes(const std::string& bytes) { WriteAll(consoleFd_, bytes); }

void DoorProcess::HangUpCaller() {
  if (lineFd_ >= 0) {
    close(lineFd_);
    // The -1 turns later sends into no-ops and makes Pump watch the console alone.
    lineFd_ = -1;
  }
}

void DoorProcess::EndCallerOutput() {
  // Only the sending side ends: the door reads end of input while its output can still arrive.
  // This works on sockets, not on a pty master.
  if (lineFd_ >= 0) shutdown(lineFd_, SHUT_WR);
}

void DoorProcess::ResetCaller() {
  if (lineFd_ < 0) return;
  // Lingering for zero seconds makes close drop a TCP connection with a reset instead of an
  // orderly end.
  struct linger abort {1, 0};
  setsockopt(lineFd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(lineFd_);
  lineFd_ = -1;
}

bool DoorProcess::ConsoleReleased() {
  // The master reads EIO once the last holder of the slave has closed it.
  for (int i = 0; i < 50; ++i) {
    struct pollfd pfd {consoleFd_, POLLIN, 0};
    if (poll(&pfd, 1, 500) <= 0) return false;  // held, and silent
    char buf[4096];
    const ssize_t r = read(consoleFd_, buf, sizeof buf);
    if (r > 0) {
      console_.append(buf, static_cast<size_t>(r));
      continue;
    }
    if (r < 0 && errno == EIO) return true;
    return false;
  }
  return false;
}

bool DoorProcess::CallerLineEnded(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  while (!lineEnded_) {
    if (Elapsed(start) > seconds) return false;
    Pump(20);
  }
  return true;
}

void DoorProcess::Signal(int sig) { kill(pid_, sig); }

void DoorProcess::ConsoleStops(bool stopped) {
  // Flow control applies to the door's side of the pty.
  const int slave = open(ptsname(consoleFd_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("console slave");
  tcflow(slave, stopped ? TCOOFF : TCOON);
  close(slave);
}

bool DoorProcess::ConsoleRestored() const {
  // On Linux the master reports the settings of its slave.
  struct termios t {};
  if (tcgetattr(consoleFd_, &t) != 0) return false;
  return t.c_lflag == consoleLflagBefore_;
}

// Does one poll and at most one read of 4096 bytes from each side, so callers loop. Hang-up also
// triggers a read, since output may still be waiting behind it.
void DoorProcess::Pump(int timeoutMs) {
  const bool watchLine = lineFd_ >= 0 && !lineEnded_;
  struct pollfd fds[2] = {{consoleFd_, POLLIN, 0}, {lineFd_, POLLIN, 0}};
  const int n = poll(fds, watchLine ? 2 : 1, timeoutMs);
  if (n <= 0) return;
  char buf[4096];
  if (fds[0].revents & (POLLIN | POLLHUP)) {
    const ssize_t r = read(consoleFd_, buf, sizeof buf);
    if (r > 0) console_.append(buf, static_cast<size_t>(r));
  }
  if (watchLine && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    const ssize_t r = read(lineFd_, buf, sizeof buf);
    if (r > 0) caller_.append(buf, static_cast<size_t>(r));
    // A pty master reads EIO before the door has opened the line too, so
    // only an end after the door has spoken counts.
    if (r <= 0 && !caller_.empty()) lineEnded_ = true;
  }
}

// Searches everything received since the start and consumes nothing, so text that came earlier
// matches at once. A repeated wait for the same words does not prove that they were sent again.
bool DoorProcess::CallerSees(const std::string& text, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  while (caller_.find(text) == std::string::npos) {
    if (Elapsed(start) > seconds) return false;
    Pump(20);
  }
  return true;
}

bool DoorProcess::ConsoleSees(const std::string& text, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  while (console_.find(text) == std::string::npos) {
    if (Elapsed(start) > seconds) return false;
    Pump(20);
  }
  return true;
}

namespace {
// Drops escape sequences so that words match whatever their colours. A cursor move right without a
// count becomes a blank: "Hi", ESC[C, "Bob" gives "Hi Bob", while ESC[2C just vanishes. A sequence
// cut off at the end is dropped too.
std::string DrawnText(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      text += bytes[i];
      continue;
    }
    size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
    if (end < bytes.size() && bytes[end] == 'C' && end == i + 2) text += ' ';
    i = end;
  }
  return text;
}
}  // namespace

bool DoorProcess::ConsoleShows(const std::string& text, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  // Stripped afresh from all the bytes each time, so a sequence split between two reads is
  // recognised once its rest arrives.
  while (DrawnText(console_).find(text) == std::string::npos) {
    if (Elapsed(start) > seconds) return false;
    Pump(20);
  }
  return true;
}

int DoorProcess::Wait(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  while (!exited_) {
    // Polled without blocking so that Pump can keep draining; a door blocked on a full terminal
    // would otherwise never exit.
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      break;
    }
    if (Elapsed(start) > seconds) return -1;
    Pump(10);
  }
  // Collect what is still in flight.
  for (int i = 0; i < 5; ++i) Pump(5);
  // A door ended by a signal gives -1, the same as a timeout. The status is kept, so calling again
  // returns the same result.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace gw::e2e
