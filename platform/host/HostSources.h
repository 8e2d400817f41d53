// The host's descriptors as sources of the one wait loop: the terminal's
// keys, its output while a frame is owed (or put off), the console socket's
// listener and viewer, the caller's line and the signalfd. Each says what
// to poll and when it wants a look, and hands what was found to its owner.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/console/HostConsole.h"
#include "platform/host/HostSerial.h"
#include "platform/host/HostSignals.h"
#include "platform/host/HostTicks.h"
#include "platform/host/PollSource.h"
#include "platform/host/SysopSocket.h"

namespace gw {

// Several ALT keys read together meet the hot-key check one a pass: while
// the door is taking keys the wait comes back at once. A key half read is
// looked at every tick.
class ConsoleKeys : public PollSource {
 public:
  ConsoleKeys(HostConsole& console, HostTicks& ticks) : console_(console), ticks_(ticks) {}
  int fd() const override { return console_.InputFd(); }
  int timeout() override;
  void ready(short revents) override;

 private:
  HostConsole& console_;
  HostTicks& ticks_;
  uint64_t takenAtWait_ = 0;
};

// A frame put off by a key check is drawn once its time has come; a
// terminal that took only part of one is drawn in full once it drains.
class ConsoleFrame : public PollSource {
 public:
  explicit ConsoleFrame(HostConsole& console) : console_(console) {}
  int fd() const override { return console_.OwedFd(); }
  short events() const override { return POLLOUT; }
  int timeout() override;
  void ready(short revents) override;

 private:
  HostConsole& console_;
};

// The sysop's console socket: a sysop who connects is shown the screen at
// once; the viewer's bytes are keys, and one who hangs up is let go.
class SysopListener : public PollSource {
 public:
  SysopListener(SysopSocket& sysop, HostConsole& console) : sysop_(sysop), console_(console) {}
  int fd() const override { return sysop_.ListenFd(); }
  void ready(short revents) override;

 private:
  SysopSocket& sysop_;
  HostConsole& console_;
};

class SysopViewer : public PollSource {
 public:
  SysopViewer(SysopSocket& sysop, HostConsole& console) : sysop_(sysop), console_(console) {}
  int fd() const override { return console_.ViewerFd(); }
  void ready(short revents) override;

 private:
  SysopSocket& sysop_;
  HostConsole& console_;
};

// The caller's bytes; a carrier on modem lines is looked at every tick.
class CallerLine : public PollSource {
 public:
  CallerLine(HostSerial& serial, HostTicks& ticks) : serial_(serial), ticks_(ticks) {}
  int fd() const override { return serial_.InputFd(); }
  int timeout() override;
  void ready(short revents) override;

 private:
  HostSerial& serial_;
  HostTicks& ticks_;
};

// The signalfd, read only when the poll says a signal is there; a resize
// asks the terminal its size again.
class SignalSource : public PollSource {
 public:
  SignalSource(HostSignals& signals, HostConsole& console) : signals_(signals), console_(console) {}
  int fd() const override { return signals_.Seen() ? -1 : signals_.Fd(); }
  void ready(short revents) override;

 private:
  HostSignals& signals_;
  HostConsole& console_;
};

}  // namespace gw
