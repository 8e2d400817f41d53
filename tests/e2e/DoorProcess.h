// Runs the real GateWd in a temporary door directory: a pseudo-terminal as
// the sysop's console, and the caller's line as a socket pair handed down on
// descriptor 3 (GATEWD_COM1=fd:3) or as a pty (GATEWD_COM1=<pty path>).
// libfaketime runs the door's clock ten times faster so that its pauses
// take a tenth of their real time.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace gw::e2e {

// A fresh temporary door directory (not entered), removed with everything
// in it at the end.
class DoorDir : public test::TempDir {
 public:
  DoorDir() : TempDir(Enter::kNo) {}
  void MakeExecutable(const std::string& name) const;
  // Copies the built GATEEXIT.EXE into the directory.
  void AddGateExit() const;
};

// kSocket: a Unix socket pair; kTcp: an accepted loopback TCP connection;
// kTelnet: the same with a real telnet client on a pty of its own at the
// caller's end (GATEWD_COM1=telnet:fd:3): the caller's bytes are what that
// client shows on its terminal and reads from it.
enum class Line { kNone, kSocket, kTcp, kPty, kTelnet };

struct DoorOptions {
  Line line = Line::kSocket;
  bool fastClock = true;                     // faketime x10
  bool bbsHoldsLine = false;                 // keep a copy of the door's end, as a BBS does
  bool nameLine = true;                      // GATEWD_COM1 names the line (else a drop file does)
  std::map<std::string, std::string> env;    // extra environment
  bool closeStdin = false;                   // started with `<&-`
  std::string program;                       // run in place of the built GateWd, with the same args
};

class DoorProcess {
 public:
  DoorProcess(const DoorDir& dir, const std::vector<std::string>& args, DoorOptions options = {});
  // The same surroundings for `body`, run in the child in place of GateWd;
  // its result is the exit code.
  struct InChild {
    explicit InChild(std::function<int()> run) : body(std::move(run)) {}
    std::function<int()> body;
  };
  DoorProcess(const DoorDir& dir, const InChild& child, DoorOptions options = {});
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // What the caller types, and what the sysop types at the local console.
  void CallerSends(const std::string& bytes);
  void SysopTypes(const std::string& bytes);
  // Waits (real seconds) until the caller has received `text`; false on timeout.
  bool CallerSees(const std::string& text, double seconds = 20);
  bool ConsoleSees(const std::string& text, double seconds = 20);
  // The same in the console's text as drawn: control sequences left out, a
  // cursor step forward over a blank taken as the blank.
  bool ConsoleShows(const std::string& text, double seconds = 20);
  // Drops the caller's end of the line.
  void HangUpCaller();
  // The caller stops sending (end of file) but keeps listening.
  void EndCallerOutput();
  // The caller's end goes away with a reset (TCP only).
  void ResetCaller();
  // After the door ended: nothing holds the console any more (no child left).
  bool ConsoleReleased();
  // True once the caller's line has ended (end of file or hang-up).
  bool CallerLineEnded(double seconds = 5);
  void Signal(int sig);
  // The sysop's terminal stops taking output (as after Ctrl-S, or a stalled
  // ssh session) and takes it again.
  void ConsoleStops(bool stopped);
  // The console's terminal settings are as they were before the door ran.
  bool ConsoleRestored() const;
  // Waits for the door to end; its exit code, or -1 on timeout / signal.
  int Wait(double seconds = 30);

  const std::string& CallerBytes() const { return caller_; }
  void ForgetCallerBytes() { caller_.clear(); }
  const std::string& ConsoleBytes() const { return console_; }
  int Pid() const { return pid_; }

 private:
  void Pump(int timeoutMs);
  void Start(const DoorDir& dir, const std::vector<std::string>& args, const std::function<int()>& body,
             const DoorOptions& options);

  int pid_ = -1;
  int consoleFd_ = -1;  // pty master
  int lineFd_ = -1;     // our end of the caller's line
  int bbsCopy_ = -1;    // the BBS's copy of the door's end
  int callerPid_ = -1;  // the telnet client of Line::kTelnet
  std::string caller_;
  std::string console_;
  int status_ = -1;
  bool lineEnded_ = false;
  unsigned consoleLflagBefore_ = 0;
  bool exited_ = false;
};

// The directory the build put GateWd and GATEEXIT.EXE in.
std::string BinDir();

}  // namespace gw::e2e
