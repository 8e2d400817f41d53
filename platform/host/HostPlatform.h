// The production platform: the host's clock, the terminal the door was
// started on as the local console, the serial drivers, the signals, the
// process services and the DOS files, and the idle wait that sleeps in poll
// on all of them.
//
// The local console is the terminal on standard input and output, unless a
// GATEWD_COM<n> (n from 0) names `stdio` or anything else that is standard
// input or output (fd:0, a copy of it, /dev/tty, /proc/self/fd/0, the
// terminal's own device, /dev/ttyS<n-1> of an unnamed port): then it is the
// controlling terminal when that is another device than every line, and
// otherwise there is none. A socket or a pipe on standard input is never
// taken for a keyboard. When the drop file's line opens, it is checked once
// more by what its descriptors are: a line that is the console is refused.
//
// GATEWD_CONSOLE=unix:<path> adds the sysop's console socket (SysopSocket):
// a sysop who attaches there sees the local screen and types at the local
// keyboard, beside the terminal or in place of a missing one.
#pragma once

#include <memory>

#include "platform/Platform.h"
#include "platform/console/HostConsole.h"
#include "platform/files/DosFiles.h"
#include "platform/host/HostConfig.h"
#include "platform/host/HostProcess.h"
#include "platform/host/HostSerial.h"
#include "platform/host/HostSignals.h"
#include "platform/host/HostSources.h"
#include "platform/host/HostTicks.h"
#include "platform/host/SysopSocket.h"
#include "platform/host/WaitLoop.h"
#include "platform/host/WakeTimer.h"

namespace gw {

// Where the local console is: its descriptors (-1 for none), whether a
// terminal of our own was opened for it, whether standard input was a
// socket or pipe (no local keys in a local session), and whether standard
// error is a line the door may open (the caller's, not the sysop's).
struct ConsoleChoice {
  int inFd = -1;
  int outFd = -1;
  bool ownTty = false;
  bool inputNotKeyboard = false;
  bool stderrIsLine = false;
};
ConsoleChoice ChooseConsole(const HostConfig& config);

// Descriptors 0 to 2 opened on /dev/null where they are missing (a door
// started with `<&-`), so that nothing the door opens later takes their
// numbers and is read as the keyboard. First thing in main.
void OpenMissingStandardDescriptors();

class HostPlatform : public Platform {
 public:
  explicit HostPlatform(const HostConfig& config);
  ~HostPlatform() override;
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;

  TickSource& Clock() override { return ticks_; }
  LocalConsole& Console() override { return *console_; }
  SerialDriver& Serial() override { return serial_; }
  ProcessServices& Process() override { return *process_; }
  const FileServices& Files() override { return files_; }
  // To GATEWD_LOG. A failure is not said here, on the sysop's screen: the
  // summary's line at the end meets the same log and says it once.
  void NoteInCallLog(std::string_view line) override;
  void NextDue(uint32_t tick) override;
  // Raises ProgramExit when a hang-up or termination signal arrives in a
  // session without a line (with a line it is the carrier that is lost).
  void Idle() override;
  // Standard error reaches the caller: what is meant for the sysop (the
  // summary line, the ending's message) must not go there.
  bool StderrIsLine() const { return stderrIsLine_; }

 private:
  bool AcceptLine(int in, int out);
  void EndBySignal();

  const HostConfig config_;
  HostSignals signals_;
  HostTicks ticks_;
  ConsoleChoice choice_;
  std::unique_ptr<HostConsole> console_;
  HostSerial serial_;
  const DosFiles files_;  // drives from the settings
  std::unique_ptr<HostProcess> process_;
  SysopSocket sysop_;
  bool stderrIsLine_ = false;
  WakeTimer wake_;  // the idle wait's poll, on time
  WaitLoop loop_;
  SignalSource signalSource_;
  ConsoleFrame frame_;
  CallerLine line_;
  ConsoleKeys keys_;
  SysopViewer viewer_;
  SysopListener listener_;
  bool told_ = false;
  uint32_t due_ = 0;
  bool dueTold_ = false;
};

}  // namespace gw
