// The local terminal's bytes as PC keyboard keys (what INT 16h would give):
// - an ordinary byte is a key with that character and its PC scan code;
//   DEL becomes Backspace (08h), as the PC's Backspace key gives; UTF-8
//   characters that code page 437 has become that byte;
// - cursor, editing and function key sequences (xterm and vt/linux forms)
//   become character 0 plus the PC scan code;
// - ESC followed at once by another key is that key with ALT held, with the
//   PC's ALT scan code and character 0 (ALT-H 23h, ALT-minus 82h ...);
// - an ESC that nothing follows within kEscWaitMs is the ESC key.
// Pure: bytes and the time in milliseconds in, keys out; no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Keyboard.h"

namespace gw {

class KeyDecoder {
 public:
  static constexpr uint64_t kEscWaitMs = 50;

  // Bytes read at `nowMs`; returns the keys they complete.
  std::vector<BiosKey> Feed(std::string_view bytes, uint64_t nowMs);
  // The keys that waiting has settled by `nowMs` (a lone ESC, a cut-off
  // sequence); empty while nothing waits or the wait is not over.
  std::vector<BiosKey> Settle(uint64_t nowMs);
  // Bytes are held back waiting for the rest of a key.
  bool Waiting() const { return !pending_.empty(); }
  // Forget any half-received key (the terminal was handed away).
  void Reset() { pending_.clear(); }

 private:
  enum class Match { kKey, kPrefix, kNone };
  Match Decode(BiosKey& key) const;
  void Flush(uint64_t nowMs, std::vector<BiosKey>& out);
  void Step(uint8_t b, uint64_t nowMs, std::vector<BiosKey>& out);

  std::string pending_;  // an ESC sequence or a UTF-8 character so far
  uint64_t since_ = 0;   // when its first byte came
};

}  // namespace gw
