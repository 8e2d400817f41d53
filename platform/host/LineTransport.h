// The descriptors of the caller's line and what crossing them takes, one
// transport per kind: a tty (the UART's own device, or one the BBS hands
// down), a socket (handed down, or a connection the door makes), or any
// other pair on standard input and output (pipes). Bytes only: the codecs
// and the buffering are the serial driver's. Opening raises DosError.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/HostSignals.h"

namespace gw {

// Without a non-blocking description of our own, a blocking write of this
// much after POLLOUT is the most a transport risks on a tty.
inline constexpr size_t kBlockingPiece = 256;

class LineTransport {
 public:
  LineTransport(int in, int out) : in_(in), out_(out) {}
  virtual ~LineTransport() = default;
  LineTransport(const LineTransport&) = delete;
  LineTransport& operator=(const LineTransport&) = delete;

  int InFd() const { return in_; }
  int OutFd() const { return out_; }
  // The descriptors kept open across a replacement of the program.
  std::vector<int> Fds() const;

  // Once the line is accepted, before a byte crosses it: the settings the
  // call needs (a tty raw, keepalive on a TCP socket).
  virtual void Begin() {}
  // What is ready, without waiting: bytes, 0 at end of file, -1 and errno.
  virtual ssize_t Read(uint8_t* into, size_t size);
  // Whether an end of file `revents` came with is the caller gone (a tty
  // reads one for an EOF character too, without a hang-up).
  virtual bool EndIsGone(short /*revents*/) const { return true; }
  // What the line takes now, never blocking: bytes, or -1 and errno
  // (EAGAIN when it takes nothing now).
  virtual ssize_t Write(const char* data, size_t size) = 0;
  // Whether the line may take bytes within `timeoutMs`.
  bool WaitWritable(int timeoutMs) const;

  // Modem lines: DCD for the carrier, DTR. Without them, dropping DTR cuts.
  virtual bool ModemLines() const { return false; }
  virtual bool CarrierDown() const { return false; }
  virtual void SetDtr(bool /*on*/) {}
  virtual void FlushInput() {}
  virtual void FlushOutput() {}
  // The line's settings as found (a replacement, the end), and ours again.
  virtual void HandBack() {}
  virtual void TakeBack() {}
  // The door ends the call: the caller sees the line end.
  virtual void Cut() = 0;
  // Done with the line: as found, and whatever the door opened closed.
  virtual void Close() { HandBack(); }

 protected:
  int in_;
  int out_;
};

// The UART's own tty device, raw with speed and format kept, `flowCode` 2
// or 3 RTS/CTS, 1 or 3 XON/XOFF, DTR and RTS raised.
std::unique_ptr<LineTransport> OpenTtyDevice(const std::string& path, int flowCode);
// A connection the BBS hands down on `in` and `out` (the same descriptor,
// or standard input and output), of whatever kind they are. A tty's
// settings are guarded by `signals` against a fault while they are ours.
std::unique_ptr<LineTransport> TakeHandedLine(int in, int out, HostSignals& signals);
// A connection the door makes to `host`'s `service`, given up after
// `timeoutMs`.
std::unique_ptr<LineTransport> ConnectTcp(const std::string& host, const std::string& service, int timeoutMs);

// For the transports: a handed-down tty and socket, and any other pair.
std::unique_ptr<LineTransport> HandedTty(int in, int out, HostSignals& signals);
std::unique_ptr<LineTransport> HandedSocket(int fd, bool own);
std::unique_ptr<LineTransport> HandedPair(int in, int out);
[[noreturn]] void RaiseLineError(int err);
// The descriptors of a line the BBS keeps, let go of: a socket shut down
// for everyone holding it, anything else replaced by /dev/null so that the
// numbers stay taken.
void LetGo(const std::vector<int>& fds);

}  // namespace gw
