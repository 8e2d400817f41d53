#include "platform/console/ScreenRenderer.h"

#include <algorithm>
#include <cstring>

#include "platform/console/Cp437.h"

namespace gw {

namespace {

constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";

void MoveTo(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

// Writes cells, remembering where the terminal's cursor and colours stand
// so that runs of cells need neither moves nor colour codes. Rows and
// columns are the surface's; those the terminal has no room for are left out.
class Painter {
 public:
  Painter(std::string& out, TermSize size)
      : out_(out), hidden_(HiddenRows(size)), cols_(std::min(size.cols, VideoSurface::kCols)) {}

  bool Shows(int row, int col) const { return row > hidden_ && col <= cols_; }

  void Paint(int row, int col, const Cell& cell) {
    if (!Shows(row, col)) return;
    row -= hidden_;
    if (row != row_ || col != col_) {
      if (row == row_ && col > col_ && col_ > 0) {
        out_ += "\x1b[";
        if (col - col_ > 1) out_ += std::to_string(col - col_);
        out_ += 'C';
      } else {
        MoveTo(out_, row, col);
      }
    }
    if (cell.attr != attr_) {
      out_ += AttributeSgr(cell.attr);
      attr_ = cell.attr;
    }
    out_ += Cp437Glyph(cell.ch);
    row_ = row;
    // After the last column terminals differ (pending wrap or not): move afresh.
    col_ = col < cols_ ? col + 1 : 0;
  }

  // The cursor on the surface's, or the nearest cell shown.
  void Finish(const VideoSurface& screen) {
    MoveTo(out_, std::max(1, screen.CursorRow() - hidden_), std::min(screen.CursorCol(), cols_));
    out_ += kShowCursor;
  }

 private:
  std::string& out_;
  const int hidden_;
  const int cols_;
  int row_ = 0;  // 0: unknown
  int col_ = 0;
  int attr_ = -1;
};

}  // namespace

int HiddenRows(TermSize size) { return std::max(0, VideoSurface::kRows - std::max(1, size.rows)); }

std::string AttributeSgr(uint8_t attr) {
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  if (attr & 0x80) sgr += "5;";
  sgr += std::to_string(((attr & 0x08) ? 90 : 30) + kAnsiPcColour[fg]);
  sgr += ';';
  sgr += std::to_string(40 + kAnsiPcColour[bg]);
  sgr += 'm';
  return sgr;
}

std::string RenderFull(const VideoSurface& screen, TermSize size) {
  std::string out = kHideCursor;
  out += "\x1b[0m\x1b[2J";
  Painter painter(out, size);
  for (int r = 1; r <= VideoSurface::kRows; ++r)
    for (int c = 1; c <= VideoSurface::kCols; ++c) painter.Paint(r, c, screen.At(r, c));
  painter.Finish(screen);
  return out;
}

std::string RenderChanges(const VideoSurface& before, const VideoSurface& after, TermSize size) {
  std::string out;
  Painter painter(out, size);
  for (int r = 1 + HiddenRows(size); r <= VideoSurface::kRows; ++r) {
    // Most refreshes change a row or two: skip the equal rows in one compare.
    static_assert(sizeof(Cell) == 2, "a cell is its character and attribute bytes");
    if (std::memcmp(&after.At(r, 1), &before.At(r, 1), sizeof(Cell) * VideoSurface::kCols) == 0) continue;
    for (int c = 1; c <= VideoSurface::kCols && painter.Shows(r, c); ++c) {
      if (after.At(r, c) == before.At(r, c)) continue;
      if (out.empty()) out = kHideCursor;
      painter.Paint(r, c, after.At(r, c));
    }
  }
  const bool cursorMoved =
      after.CursorRow() != before.CursorRow() || after.CursorCol() != before.CursorCol();
  if (out.empty() && !cursorMoved) return out;
  if (out.empty()) out = kHideCursor;
  painter.Finish(after);
  return out;
}

std::string AnsiLines(const VideoSurface& screen, int rows) {
  std::string out;
  for (int r = 1; r <= rows && r <= VideoSurface::kRows; ++r) {
    int attr = -1;
    for (int c = 1; c <= VideoSurface::kCols; ++c) {
      const Cell& cell = screen.At(r, c);
      if (cell.attr != attr) {
        out += AttributeSgr(cell.attr);
        attr = cell.attr;
      }
      out += Cp437Glyph(cell.ch);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace gw
