// The local screen emulator. The first byte sets AVATAR (bit 0 clear) and
// monochrome (bit 1), and in bits 2-4 how many cut bytes follow; each cut
// byte marks where the text is cut, as a fraction of its length. Whatever
// the bytes, the cursor stays in the text window, the status rows are never
// written, and the text fed in the pieces gives the same screen, cursor and
// attribute as the text fed whole.
#include <algorithm>
#include <vector>

#include "door/Emulator.h"
#include "fuzz/FuzzCheck.h"

namespace {

constexpr gw::Cell kStatus{'#', 0x1B};

struct Result {
  gw::VideoSurface screen;
  int row = 0, col = 0, attr = 0;
};

Result Feed(bool avatar, bool mono, const std::vector<std::string_view>& pieces) {
  Result out;
  for (int r = 24; r <= 25; ++r)
    for (int c = 1; c <= gw::VideoSurface::kCols; ++c) out.screen.At(r, c) = kStatus;
  gw::Emulator emulator(out.screen, avatar, mono);
  emulator.ResetEmulator(1, 1, 80, 23);
  for (std::string_view piece : pieces) emulator.EmulateText(piece);
  out.row = emulator.CursorRow();
  out.col = emulator.CursorCol();
  out.attr = emulator.Attribute();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using gw::fuzz::Check;
  if (size < 1) return 0;
  const bool avatar = (data[0] & 1) == 0;
  const bool mono = (data[0] & 2) != 0;
  const size_t cutBytes = std::min<size_t>((data[0] >> 2) & 7, size - 1);
  const std::string_view text = gw::fuzz::Bytes(data + 1 + cutBytes, size - 1 - cutBytes);

  std::vector<size_t> cuts;
  for (size_t i = 0; i < cutBytes; ++i) cuts.push_back(data[1 + i] * text.size() / 256);
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::string_view> pieces;
  size_t from = 0;
  for (size_t cut : cuts) {
    pieces.push_back(text.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(text.substr(from));

  const Result whole = Feed(avatar, mono, {text});
  Check(whole.row >= 1 && whole.row <= 23 && whole.col >= 1 && whole.col <= 80);
  for (int r = 24; r <= 25; ++r)
    for (int c = 1; c <= gw::VideoSurface::kCols; ++c) Check(whole.screen.At(r, c) == kStatus);

  const Result split = Feed(avatar, mono, pieces);
  Check(split.screen.Cells() == whole.screen.Cells());
  Check(split.row == whole.row && split.col == whole.col && split.attr == whole.attr);
  return 0;
}
