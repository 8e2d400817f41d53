// The link operations: the platform's serial driver while a link is open,
// harmless no-ops in a local session.
#include "door/Door.h"

namespace gw {

void Door::LinkOpen(int port, int& irq, int /*dataBits*/, int /*parity*/, int /*stopBits*/,
                    int32_t /*speed*/, int flowCode, bool useFossil) {
  if (port == 0 && localMode_) {
    linkOpen_ = false;
    return;
  }
  platform_.Serial().Open(port, flowCode, useFossil);
  linkOpen_ = true;
  if (useFossil) irq = 0x1954;  // the answer of the FOSSIL initialise call
}

void Door::LinkSetCarrierWatch(int mode) {
  carrierWatch_ = mode;
  if (linkOpen_) platform_.Serial().SetCarrierWatch(mode);
}

namespace {
// Gathered bytes beyond this go out at once, so a long stretch of output
// without a key check does not pile up.
constexpr size_t kPendingCap = 64 * 1024;
}  // namespace

void Door::LinkSend(std::string_view text) {
  if (!linkOpen_ || text.empty()) return;
  pending_ += text;
  if (pending_.size() >= kPendingCap) FlushLink();
}

void Door::FlushLink() {
  if (pending_.empty()) return;
  if (linkOpen_) platform_.Serial().Send(pending_);
  pending_.clear();
}

bool Door::LinkCharReady() { return linkOpen_ && platform_.Serial().CharReady(); }

uint8_t Door::LinkReadChar() { return linkOpen_ ? platform_.Serial().ReadChar() : 0; }

bool Door::LinkCarrierLost() { return linkOpen_ && platform_.Serial().CarrierLost(); }

void Door::LinkSetDtr(bool on) {
  FlushLink();
  if (linkOpen_) platform_.Serial().SetDtr(on);
}

void Door::LinkFlushInput() {
  if (linkOpen_) platform_.Serial().FlushInput();
}

void Door::LinkClose() {
  FlushLink();
  if (!linkOpen_) return;
  linkOpen_ = false;
  platform_.Serial().Close();
}

}  // namespace gw
