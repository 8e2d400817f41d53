#include "platform/host/HostSources.h"

namespace gw {

namespace {
constexpr short kReady = POLLIN | POLLHUP | POLLERR;
}  // namespace

int ConsoleKeys::timeout() {
  const uint64_t taken = console_.KeysTaken();
  const bool taking = console_.KeysWaiting() && taken != takenAtWait_;
  takenAtWait_ = taken;
  if (taking) return 0;
  return console_.HalfKey() ? ticks_.MillisToNextTick() : -1;
}

void ConsoleKeys::ready(short revents) { console_.PumpReady((revents & kReady) != 0, false); }

int ConsoleFrame::timeout() {
  const int frame = console_.MillisToFrame();
  return frame > 0 ? frame : -1;
}

void ConsoleFrame::ready(short revents) {
  if (revents != 0) {
    console_.Drained(revents);
    return;
  }
  // A wait that ended sooner (the caller's next key) leaves it for its time.
  if (console_.FramePutOff() && console_.MillisToFrame() == 0) console_.Refresh();
}

void SysopListener::ready(short revents) {
  if ((revents & POLLIN) == 0) return;
  const int fd = sysop_.Accept();
  if (fd < 0) return;
  console_.AttachViewer(fd);
  console_.Refresh();  // the screen as it stands, at once
}

void SysopViewer::ready(short revents) {
  // The keys' source has settled both decoders this pass already.
  if ((revents & kReady) != 0) console_.PumpReady(false, true);
  if (!console_.ViewerLost()) return;
  console_.AttachViewer(-1);
  sysop_.Detach();
}

int CallerLine::timeout() { return serial_.WatchesModemLines() ? ticks_.MillisToNextTick() : -1; }

void CallerLine::ready(short revents) {
  const auto found = static_cast<short>(revents & (kReady | POLLNVAL));
  if (found != 0) serial_.Pump(found);
}

void SignalSource::ready(short revents) {
  if ((revents & POLLIN) == 0) return;
  signals_.Caught();
  if (signals_.TakeResized()) console_.Resized();
}

}  // namespace gw
