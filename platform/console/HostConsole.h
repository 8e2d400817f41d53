// The local console on the host: the terminal the door was started on (or
// none). Keys come through the key decoder; the video surface is drawn on
// the terminal by the screen renderer. The terminal is in raw mode from
// construction to destruction.
#pragma once

#include <deque>
#include <memory>

#include "platform/Platform.h"

namespace gw {

class HostConsole : public LocalConsole {
 public:
  // `inFd`/`outFd` are the terminal's descriptors, -1 for none: with no
  // input keys never come, with no output the screen lives in memory only.
  // The descriptors stay owned by the caller.
  HostConsole(int inFd, int outFd);
  ~HostConsole() override;  // restores the terminal as found
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  bool KeyAvailable() override;
  BiosKey TakeKey() override;
  bool AltHeld() override;
  VideoSurface& Screen() override;
  void Refresh() override;
  void WritePlain(std::string_view text) override;

  // The descriptor to poll for keys, -1 when there is none.
  int InputFd() const;
  // Read whatever the terminal has ready, without blocking, into the key
  // buffer. A lone ESC becomes a key once a short wait has passed.
  void Pump();
  // Hand the terminal back in its normal mode (DOS shell, the replacement
  // by GATEEXIT), and take it again in raw mode with a full redraw.
  void Suspend();
  void Resume();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gw
