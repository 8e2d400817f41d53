// The two small operations most endings share.
#include "door/Door.h"

namespace gw {

void Door::HangUp() {
  StatusMessage(messages_[DoorMessage::kHangingUp]);
  if (!localMode_) {
    LinkSetDtr(false);
    TickPause(Setting(DoorSetting::kHangUpDtrTicks));
    LinkSetDtr(true);
  }
}

void Door::CarrierLost() {
  StatusMessage(messages_[DoorMessage::kNoCarrier]);
  TickPause(Setting(DoorSetting::kCarrierLostPauseTicks));
  DoorShutdown(Ending::kCarrierLost);
}

}  // namespace gw
