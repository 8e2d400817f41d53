#include "app/FinishDoor.h"

#include "platform/Dos.h"

namespace gw {

namespace {

constexpr int kClosingPause = 72;

}  // namespace

void finishDoor(Moderation& m) {
  Section closing(m.run, section::kClosing);
  Door& d = m.door;
  d.BlankLines(53);
  d.TickPause(kClosingPause);
  d.BlankLines(30);
  if (!m.run.refused) {
    // The pauses are plain waits: a caller who hung up in them, a signal
    // or the sysop's hot key is acted on before the caller goes on.
    d.PollHotKeys();
    d.DoorShutdown();
  }
  d.Flush();
  m.platform.Process().ReplaceWith("GATEEXIT.EXE");
  // The replacement returns only by raising its failure.
  throw DosError{kFileNotFound};
}

}  // namespace gw
