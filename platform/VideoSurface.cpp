#include "platform/VideoSurface.h"

#include <algorithm>

namespace gw {

void VideoSurface::Clear(uint8_t attr) { cells_.fill(Cell{' ', attr}); }

void VideoSurface::ScrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  const int height = bottom - top + 1;
  if (height <= 0 || right < left) return;
  if (lines <= 0 || lines > height) lines = height;
  const int width = right - left + 1;
  for (int r = top; r <= bottom - lines; ++r)
    std::copy_n(&At(r + lines, left), width, &At(r, left));
  for (int r = bottom - lines + 1; r <= bottom; ++r)
    std::fill_n(&At(r, left), width, Cell{' ', attr});
}

void VideoSurface::ScrollDown(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  const int height = bottom - top + 1;
  if (height <= 0 || right < left) return;
  if (lines <= 0 || lines > height) lines = height;
  const int width = right - left + 1;
  for (int r = bottom; r >= top + lines; --r)
    std::copy_n(&At(r - lines, left), width, &At(r, left));
  for (int r = top; r < top + lines; ++r)
    std::fill_n(&At(r, left), width, Cell{' ', attr});
}

void VideoSurface::WriteDirect(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || col < 1 || col > kCols) return;
  int offset = (row - 1) * kCols + (col - 1);
  for (unsigned char c : text) {
    if (offset >= kCols * kRows) break;
    cells_[offset++] = Cell{c, attr};
  }
}

}  // namespace gw
