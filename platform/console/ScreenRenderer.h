// Drawing the 80 x 25 video surface on an ANSI terminal, as pure functions
// from surfaces to bytes: the PC's 16 colours, bright and blink as SGR
// codes, code page 437 as UTF-8. A redraw writes only the cells that
// changed, hides the cursor while it draws and leaves it on the surface's
// cursor. A terminal smaller than the surface shows its bottom rows (the
// status area stays on the terminal's last two) and its left columns.
#pragma once

#include <cstdint>
#include <string>

#include "platform/VideoSurface.h"

namespace gw {

// The terminal drawn on: the surface's size or more draws it whole.
struct TermSize {
  int rows = VideoSurface::kRows;
  int cols = VideoSurface::kCols;
};
// The surface's top rows a terminal of `size` has no room for.
int HiddenRows(TermSize size);

// The SGR sequence for a PC attribute, from a reset: foreground (90-97 when
// bright), background, blink.
std::string AttributeSgr(uint8_t attr);

// Clear the terminal and draw every cell of `screen` it has room for.
std::string RenderFull(const VideoSurface& screen, TermSize size = {});

// Turn a terminal showing `before` into one showing `after`; empty when
// nothing changed, the cursor included.
std::string RenderChanges(const VideoSurface& before, const VideoSurface& after, TermSize size = {});

// The first `rows` rows as coloured lines for printing on a terminal (no
// cursor moves; the colours reset at the end of each line).
std::string AnsiLines(const VideoSurface& screen, int rows);

}  // namespace gw
