#include "platform/VideoSurface.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gw {

namespace {
// Rows first to last, columns from `left` on, blank in `attr`: one blank row
// made once and copied into each, a block copy rather than cell by cell.
void BlankRows(VideoSurface& s, int first, int last, int left, int width, uint8_t attr) {
  std::array<Cell, VideoSurface::kCols> blank;
  blank.fill(Cell{' ', attr});
  for (int r = first; r <= last; ++r) std::copy_n(blank.data(), width, &s.At(r, left));
}
}  // namespace

void VideoSurface::Clear(uint8_t attr) {
  ringOffset_ = 0;  // every row blanked
  cells_.fill(Cell{' ', attr});
}

void VideoSurface::PutRingBack() const {
  // The rows above the ring's top aside, the rest up, those after them.
  unsigned char aside[sizeof(Cell) * kCols * kRows];  // raw: no cells made for it
  const size_t turned = sizeof(Cell) * static_cast<size_t>(kCols * ringOffset_);
  const size_t rest = sizeof(Cell) * static_cast<size_t>(kCols * (ringBottom_ - ringTop_ + 1)) - turned;
  auto* window = reinterpret_cast<unsigned char*>(cells_.data() + static_cast<size_t>((ringTop_ - 1) * kCols));
  std::memcpy(aside, window, turned);
  std::memmove(window, window + turned, rest);
  std::memcpy(window + rest, aside, turned);
  ringOffset_ = 0;
}

std::string VideoSurface::RowText(int row) const {
  std::string text(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) text[static_cast<size_t>(c - 1)] = static_cast<char>(At(row, c).ch);
  return text;
}

void VideoSurface::ScrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  Settle();
  const int height = bottom - top + 1;
  if (height <= 0 || right < left) return;
  if (lines <= 0 || lines > height) lines = height;
  const int width = right - left + 1;
  if (width == kCols) {  // whole rows lie end to end: one move
    std::copy_n(&At(top + lines, 1), (height - lines) * kCols, &At(top, 1));
  } else {
    for (int r = top; r <= bottom - lines; ++r)
      std::copy_n(&At(r + lines, left), width, &At(r, left));
  }
  BlankRows(*this, bottom - lines + 1, bottom, left, width, attr);
}

void VideoSurface::ScrollDown(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  Settle();
  const int height = bottom - top + 1;
  if (height <= 0 || right < left) return;
  if (lines <= 0 || lines > height) lines = height;
  const int width = right - left + 1;
  for (int r = bottom; r >= top + lines; --r)
    std::copy_n(&At(r - lines, left), width, &At(r, left));
  BlankRows(*this, top, top + lines - 1, left, width, attr);
}

void VideoSurface::WriteDirect(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || col < 1 || col > kCols) return;
  const size_t offset = static_cast<size_t>((row - 1) * kCols + (col - 1));
  if (offset >= cells_.size()) return;
  const size_t count = std::min(text.size(), cells_.size() - offset);
  if (count == 0) return;
  // The status rows below a turned window leave it turned.
  const int lastRow = static_cast<int>((offset + count - 1) / kCols) + 1;
  if (lastRow >= ringTop_ && row <= ringBottom_) Settle();
  Cell* cell = cells_.data() + offset;
  for (size_t i = 0; i < count; ++i) cell[i] = Cell{static_cast<uint8_t>(text[i]), attr};
}

}  // namespace gw
