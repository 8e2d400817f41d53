#include "door/Emulator.h"

namespace gw {

Emulator::Emulator(VideoSurface& screen, bool avatar, bool mono, int lastTextRow)
    : screen_(screen), avatar_(avatar), mono_(mono), lastTextRow_(lastTextRow) {}

}  // namespace gw
