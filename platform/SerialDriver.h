// The serial link to the caller: the operations of the UART driver kit, with
// the FOSSIL functions that stand for them. One driver object serves one
// port for the whole run.
#pragma once

#include <cstdint>
#include <string_view>

namespace gw {

class SerialDriver {
 public:
  virtual ~SerialDriver() = default;

  // FOSSIL function 04h on `port` (1 = COM1): true when the driver answers
  // 1954h. On the host: the port names an inherited connection.
  virtual bool FossilProbe(int port) = 0;
  // Whether a drop file that says local (port 0) is a call on a line all the
  // same: on the host, when GATEWD_COM0 names one (a BBS that starts its
  // doors on the caller's pty and calls that local).
  virtual bool LocalCallOnLine() { return false; }

  // Take over the port. Speed 0 keeps speed and line format; `flowCode` 0
  // none, 1 XON/XOFF, 2 RTS/CTS, 3 both. A port that cannot be opened raises
  // DosError.
  virtual void Open(int port, int flowCode, bool useFossil) = 0;
  virtual void SetCarrierWatch(int mode) = 0;
  // Each byte in order; with carrier watch 1 bytes are dropped while the
  // carrier is lost. Never blocks on a dead line.
  virtual void Send(std::string_view bytes) = 0;
  virtual bool CharReady() = 0;
  virtual uint8_t ReadChar() = 0;   // 0 when nothing is waiting
  virtual bool CarrierLost() = 0;
  virtual void SetDtr(bool on) = 0;
  virtual void FlushInput() = 0;
  virtual void FlushOutput() = 0;
  // Restore what Open found; never drops the caller's line.
  virtual void Close() = 0;
};

}  // namespace gw
