// AVATAR's argument counts: the bytes each command (after ^V) takes before
// the next one. One table for the emulator that paints them and the
// caller's UTF-8 codec that must pass them on unchanged.
#pragma once

#include <cstdint>

namespace gw {

// ^V ^A attribute; ^V ^H row, column; ^V ^J / ^V ^K scroll: lines and the
// area; ^V ^L clear area: attribute, lines, columns; ^V ^M fill area:
// attribute, character, lines, columns; ^V ^Y pattern repeat: its length
// (the pattern and the count follow). The others take none.
constexpr int AvatarArgumentBytes(uint8_t command) {
  switch (command) {
    case 0x01: return 1;
    case 0x08: return 2;
    case 0x0A:
    case 0x0B: return 5;
    case 0x0C: return 3;
    case 0x0D: return 4;
    case 0x19: return 1;
    default: return 0;
  }
}

}  // namespace gw
