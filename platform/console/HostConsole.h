// The local console on the host: the terminal the door was started on (or
// none). Keys come through the key decoder; the video surface is drawn on
// the terminal by the screen renderer. The terminal is in raw mode from
// construction to destruction.
#pragma once

#include <deque>
#include <memory>

#include "platform/Platform.h"
#include "platform/host/HostSignals.h"
#include "platform/host/PollSource.h"

namespace gw {

class HostConsole : public LocalConsole {
 public:
  // `inFd`/`outFd` are the terminal's descriptors, -1 for none: with no
  // input keys never come, with no output the screen lives in memory only.
  // The descriptors stay owned by the caller. `guard` puts the terminal
  // back at a fatal signal while it is in raw mode (nullptr: nothing does).
  HostConsole(int inFd, int outFd, TtyGuard* guard = nullptr);
  ~HostConsole() override;  // restores the terminal as found
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  // The keys read so far; the terminal is read by Pump and by AltHeld, so
  // that the door's hot-key check always sees an ALT key first.
  bool KeyAvailable() override;
  BiosKey TakeKey() override;
  bool AltHeld() override;
  VideoSurface& Screen() override;
  static constexpr uint64_t kFrameMs = 20;

  void Refresh() override;
  // Drawn at most once a frame (kFrameMs), so that output racing ahead (a
  // caller paging through a list) does not wait for the sysop's terminal at
  // every key check; what is put off is drawn by the idle wait, by Suspend
  // and at the end.
  void RefreshSoon() override;
  // How long the idle wait may leave a frame that a key check put off
  // undrawn: 0 to draw it now (or when none is put off). A wait that ends
  // sooner (the caller's next key) needs no frame the sysop could not have
  // seen; one that goes on draws it within kFrameMs.
  int MillisToFrame() const;
  void WritePlain(std::string_view text) override;

  // The descriptor to poll for keys, -1 when there is none or the key
  // buffer is full (what comes meanwhile waits in the kernel).
  int InputFd() const;
  // Read whatever the terminal has ready, without blocking, into the key
  // buffer. A lone ESC becomes a key once a short wait has passed. With a
  // pass (UsePass) that is the wait loop's look over every descriptor.
  void Pump();
  // A poll found which of InputFd and ViewerFd are ready: read those.
  void PumpReady(bool keysReady, bool viewerReady);
  // The wait loop that reads the terminal; nullptr (at first): Pump polls
  // it itself.
  void UsePass(DescriptorPass* pass);
  // A key check put the screen off and its frame is still to come.
  bool FramePutOff() const;
  // Bytes of a key are held back for the rest of it, which a short wait
  // settles.
  bool HalfKey() const;
  // Keys wait in the buffer, and how many have been taken from it so far:
  // the idle wait comes back at once while the door is taking them one a
  // pass (several ALT keys read together), not while it pauses.
  bool KeysWaiting() const;
  uint64_t KeysTaken() const;
  // Hand the terminal back in its normal mode (DOS shell, the replacement
  // by GATEEXIT), and take it again in raw mode with a full redraw.
  void Suspend();
  void Resume();

  // A second terminal beside the first: the sysop's console socket. It is
  // drawn in full when it attaches and kept up to date at every Refresh,
  // but never holds the door up: what it cannot take at once it gets later
  // as a full redraw. Its bytes are keys like the terminal's, except ALT-J:
  // the DOS shell runs on the terminal, which a remote sysop cannot see.
  // `fd` -1 detaches (the viewer's picture is left as the terminal's is at
  // the end). The descriptor stays owned by the caller.
  void AttachViewer(int fd);
  // The viewer's descriptor to poll, -1 when there is none, while
  // suspended or while the key buffer is full; ViewerLost once it has hung
  // up or failed.
  int ViewerFd() const;
  bool ViewerLost() const;

  // A terminal (or the viewer) that took only part of a frame owes the
  // screen as it stands: the descriptor for the idle wait to watch for
  // POLLOUT, -1 when nothing is owed. Drained gets what that poll found:
  // room draws the screen at once; a hang-up ends the drawing there.
  int OwedFd() const;
  void Drained(short revents);
  // The terminal may have changed its size (SIGWINCH): asked again, and
  // drawn afresh when it did. A terminal of fewer than 25 rows shows the
  // screen's last rows, the status area on its own last two; one of fewer
  // than 80 columns the left of each row.
  void Resized();

 private:
  void Changed();  // the pass is to look again
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gw
