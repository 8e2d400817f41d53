// The two small operations most endings share.
#include "door/Door.h"

namespace gw {

void Door::HangUp() {
  StatusMessage(messages_[14]);
  if (!localMode_) {
    LinkSetDtr(false);
    TickPause(Setting(1));
    LinkSetDtr(true);
  }
}

void Door::CarrierLost() {
  StatusMessage(messages_[15]);
  TickPause(Setting(4));
  DoorShutdown(Ending::kCarrierLost);
}

}  // namespace gw
