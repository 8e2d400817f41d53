// The serial link on the host. COM port n is named by GATEWD_COM<n> (n from
// 0: a drop file that says local is a call on COM0's line when it is set):
//
//   unset          UART    the tty /dev/ttyS<n-1> (none for port 0)
//   a path         UART    that tty (serial port, USB adapter, a pty)
//   fd:<N>         FOSSIL  the connection open on descriptor N
//   stdio          FOSSIL  the connection on standard input and output
//   tcp:HOST:PORT  FOSSIL  a connection the door makes to a host waiting for
//                          it (kConnectMs at most)
//   telnet:fd:<N>  FOSSIL  any of these three speaking telnet (see Telnet.h):
//   telnet:stdio           the door offers binary, echo and no go-ahead
//   telnet:tcp:HOST:PORT
//
// GATEWD_CHARSET (see Charset.h) turns the door's code page 437 into UTF-8
// on the line and back, between the door and the telnet codec; `auto` asks
// the terminal when the line opens and waits at most `probeMs` for it.
//
// The driver is the face over the line's parts: the name (LineName.h), the
// transport of its kind of descriptor (LineTransport.h) and the chain of
// codecs (LineFilter.h), with the receive buffer and the carrier here.
// The UART driver takes the tty over with termios (raw, speed and format
// kept, RTS/CTS for flow code 2, hang-up on close off) and gives the
// settings back on Close. An inherited connection belongs to the BBS too:
// its file status flags are never touched, waits use poll, and Close leaves
// it open as found; a tty taken through stdio or fd:N is raw for the call
// (no echo, no line editing, CR as typed) and its settings are put back
// exactly as found on Close and around a replacement; a fault on the way
// restores them too. The carrier is lost at end of file, hang-up or a
// connection error, when DCD drops on a tty with modem lines, and when a
// hang-up or termination signal has arrived. Sending never blocks on a line
// that does not drain: after a bounded wait the rest is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/SerialDriver.h"
#include "platform/host/Charset.h"
#include "platform/host/HostConfig.h"
#include "platform/host/HostSignals.h"
#include "platform/host/LineFilter.h"
#include "platform/host/LineName.h"
#include "platform/host/LineTransport.h"
#include "platform/host/PollSource.h"
#include "platform/host/Telnet.h"

namespace gw {

// How long a tcp: line waits for the host to take the connection.
constexpr int kConnectMs = 10000;

class HostSerial : public SerialDriver {
 public:
  // `stallMs`: how long a send waits for a line that takes nothing before
  // it drops the rest; `probeMs`: how long `auto` waits for the answer.
  // The lines come from `config`, which outlives the driver. `accept` is
  // asked about the descriptors of each line as it opens (before anything
  // is sent or read): false refuses the line.
  using LineCheck = std::function<bool(int inFd, int outFd)>;
  explicit HostSerial(HostSignals& signals, const HostConfig& config, int stallMs = 10000,
                      int probeMs = 1500, LineCheck accept = nullptr);
  ~HostSerial() override;
  HostSerial(const HostSerial&) = delete;
  HostSerial& operator=(const HostSerial&) = delete;

  bool FossilProbe(int port) override;
  bool LocalCallOnLine() override {
    const char* local = config_.PortValue(0);
    return local != nullptr && *local != '\0';  // port 0 has no standard device
  }
  void Open(int port, int flowCode, bool useFossil) override;
  void SetCarrierWatch(int mode) override;
  void Send(std::string_view bytes) override;
  bool CharReady() override;
  uint8_t ReadChar() override;
  bool CarrierLost() override;
  void SetDtr(bool on) override;
  void FlushInput() override;
  void FlushOutput() override;
  void Close() override;

  bool IsOpen() const { return open_; }
  // For the idle wait: the descriptor the caller's bytes arrive on, -1 when
  // there is nothing to wait for (no line, line lost, buffer full).
  int InputFd() const;
  // Take what the line has ready into the receive buffer, without waiting.
  // Returns the number of bytes read from the line (telnet commands
  // included). `revents`: what a poll just found on InputFd, so that it is
  // not polled again; 0 to poll.
  size_t Pump(short revents = 0);
  // The wait loop whose pass looks at the line and the signals for the
  // carrier and the caller's bytes; nullptr (at first): polled here.
  void UsePass(DescriptorPass* pass) { pass_ = pass; }
  // The carrier is read from modem lines, which no poll reports.
  bool WatchesModemLines() const { return open_ && !lost_ && line_->ModemLines(); }
  // The descriptors of the caller's line, kept open across a replacement.
  std::vector<int> LineFds() const;
  // Around the replacement of the program: the line's settings as found,
  // and ours again when the replacement failed.
  void HandBack();
  void TakeBack();

 private:
  bool LineLost();
  void Look();
  void SendWire(std::string_view bytes);
  void SendReplies();
  // Bytes from the wire through the chain from stage `from` into the buffer.
  void Receive(std::string_view data, size_t from = 0);
  Charset AskCharset();

  HostSignals& signals_;
  const HostConfig& config_;
  LineCheck accept_;
  int stallMs_;
  int probeMs_;
  bool open_ = false;
  std::unique_ptr<LineTransport> line_;
  int carrierWatch_ = 0;
  bool lost_ = false;
  bool stalled_ = false;
  DescriptorPass* pass_ = nullptr;
  std::vector<uint8_t> buffer_;
  size_t head_ = 0;

  LineChain chain_;      // telnet, UTF-8, the caller's key sequences
  std::string replies_;  // telnet answers the line has not taken yet
  std::string decoded_;  // scratch for one read
  std::string answers_;  // scratch for one read
  std::string wire_;     // scratch for one send
};

}  // namespace gw
