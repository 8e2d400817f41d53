// The local screen: 80 x 25 cells of character and attribute, standing for
// PC text-mode video memory. The emulator and the status area write cells
// directly; the scroll, blank and cursor operations stand for the BIOS video
// services. Rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

// The PC numbers its colours blue 1, green 2, cyan 3, red 4 ...; ANSI red 1,
// green 2, yellow 3, blue 4 ... Red and blue swap places, so one table turns
// either into the other.
inline constexpr int kAnsiPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class VideoSurface {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  VideoSurface() { Clear(7); }

  Cell& At(int row, int col) {
    Settle();
    return cells_[(row - 1) * kCols + (col - 1)];
  }
  const Cell& At(int row, int col) const {
    Settle();
    return cells_[(row - 1) * kCols + (col - 1)];
  }
  const std::array<Cell, kCols * kRows>& Cells() const {
    Settle();
    return cells_;
  }

  // The emulator scrolls a full-width window as a ring of rows: window row
  // top + i is kept at row top + (i + offset) % height, and stays so from
  // one piece of text to the next until anything else uses the surface,
  // which puts the rows back in place first. Line after line of scrolling
  // text so moves no row until it is looked at.
  //
  // Where the ring keeps the cells of `row` now (the emulator's own view:
  // nothing is moved); a row of the ring's window while it is turned.
  Cell* RingLine(int row) {
    int r = row + ringOffset_;
    if (ringOffset_ != 0 && r > ringBottom_) r -= ringBottom_ - ringTop_ + 1;
    return &cells_[static_cast<size_t>((r - 1) * kCols)];
  }
  // Rows top to bottom up by `rows`: the top ones become the bottom ones.
  // Inline: a line feed at the bottom of scrolling text is one.
  void RotateRing(int top, int bottom, int rows) {
    if (top != ringTop_ || bottom != ringBottom_) {
      Settle();
      ringTop_ = top;
      ringBottom_ = bottom;
    }
    ringOffset_ += rows;
    if (ringOffset_ >= bottom - top + 1) ringOffset_ %= bottom - top + 1;
  }
  // Every row from top to bottom is about to be written anew: where each
  // stands no longer matters, and a ring over just those rows starts again.
  void RestartRing(int top, int bottom) {
    if (top == ringTop_ && bottom == ringBottom_)
      ringOffset_ = 0;
    else
      Settle();
  }
  int RingOffset() const { return ringOffset_; }
  // The ring's rows back in their places.
  void Settle() const {
    if (ringOffset_ != 0) PutRingBack();
  }
  // The characters of a row, all 80 of them (for dumps and tests).
  std::string RowText(int row) const;

  // Blank all 25 rows.
  void Clear(uint8_t attr);

  // INT 10h 06h / 07h over the rectangle (1-based, inclusive): move the lines
  // up or down by `lines`, filling with blanks in `attr`; 0 (or more lines
  // than the rectangle holds) blanks it. Coordinates are trusted to lie on
  // the screen.
  void ScrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr);
  void ScrollDown(int top, int left, int bottom, int right, int lines, uint8_t attr);

  // Direct video write: each character with `attr` from (row, col) on; a text
  // that runs past column 80 continues on the next row, and nothing beyond
  // column 80 of row 25 is written. The cursor does not move.
  void WriteDirect(int row, int col, std::string_view text, uint8_t attr);

  // The hardware cursor (INT 10h 02h).
  void SetCursor(int row, int col) { cursorRow_ = row; cursorCol_ = col; }
  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }

 private:
  void PutRingBack() const;

  // Mutable for the ring alone: putting its rows back changes nothing a
  // reader sees.
  mutable std::array<Cell, kCols * kRows> cells_{};
  mutable int ringOffset_ = 0;
  int ringTop_ = 1, ringBottom_ = kRows;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
};

}  // namespace gw
