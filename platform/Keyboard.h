// The local keyboard as the BIOS keyboard services give it (INT 16h).
#pragma once

#include <cstdint>

namespace gw {

// One key from the keyboard buffer: `ch` is the character code (0 for keys
// without one: cursor, function and editing keys, ALT combinations) and
// `scan` the PC scan code. `alt` is set when ALT was held with the key.
struct BiosKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool alt = false;
  bool operator==(const BiosKey&) const = default;
};

// PC scan codes the door acts on.
namespace scan {
inline constexpr uint8_t kAltR = 0x13;
inline constexpr uint8_t kAltH = 0x23;
inline constexpr uint8_t kAltJ = 0x24;
inline constexpr uint8_t kAltX = 0x2D;
inline constexpr uint8_t kAltC = 0x2E;
inline constexpr uint8_t kAltMinus = 0x82;
inline constexpr uint8_t kAltEquals = 0x83;
}  // namespace scan

class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;
  // INT 16h 01h: is a key in the buffer (the key stays there)?
  virtual bool KeyAvailable() = 0;
  // INT 16h 00h: take the next key; only called when one is available.
  virtual BiosKey TakeKey() = 0;
  // INT 16h 02h bit 3: ALT held down now. On a terminal, ALT is "held" while
  // the next key in the buffer is an ALT combination.
  virtual bool AltHeld() = 0;
};

}  // namespace gw
