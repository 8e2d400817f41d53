// Fuzz target for the local screen emulator: whatever the bytes, the cursor
// stays inside the text window, the status rows are never written, and
// feeding the bytes in two pieces gives the same screen as feeding them whole.
// The first byte picks AVATAR, monochrome and where the input is cut.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/Emulator.h"

namespace {

struct Run {
  gw::VideoSurface screen;
  int row = 0, col = 0, attr = 0;
};

void Feed(Run& run, bool avatar, bool mono, std::string_view a, std::string_view b) {
  for (int c = 1; c <= 80; ++c) {
    run.screen.At(24, c) = gw::Cell{'#', 0x1B};
    run.screen.At(25, c) = gw::Cell{'#', 0x1B};
  }
  gw::Emulator emulator(run.screen, avatar, mono);
  emulator.ResetEmulator(1, 1, 80, 23);
  emulator.EmulateText(a);
  emulator.EmulateText(b);
  run.row = emulator.CursorRow();
  run.col = emulator.CursorCol();
  run.attr = emulator.Attribute();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool avatar = (data[0] & 1) == 0;
  const bool mono = (data[0] & 2) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = bytes.empty() ? 0 : (data[0] >> 2) * bytes.size() / 64;

  Run whole;
  Feed(whole, avatar, mono, bytes, {});
  if (whole.row < 1 || whole.row > 23 || whole.col < 1 || whole.col > 80) __builtin_trap();
  for (int r = 24; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (!(whole.screen.At(r, c) == gw::Cell{'#', 0x1B})) __builtin_trap();

  Run pieces;
  Feed(pieces, avatar, mono, bytes.substr(0, cut), bytes.substr(cut));
  if (pieces.screen.Cells() != whole.screen.Cells() || pieces.row != whole.row ||
      pieces.col != whole.col || pieces.attr != whole.attr)
    __builtin_trap();
  return 0;
}
