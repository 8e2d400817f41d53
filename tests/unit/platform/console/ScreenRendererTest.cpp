#include "platform/console/ScreenRenderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <random>
#include <string>

#include "door/Emulator.h"
#include "platform/console/Cp437.h"

namespace gw {
namespace {

using namespace std::string_literals;

// The ANSI palette index of a PC colour; bright colours are the upper eight.
int AnsiIndexOfPc(int pc) { return (pc & 0x08) + kAnsiPcColour[pc & 0x07]; }

char32_t FirstCodePoint(std::string_view utf8) {
  const auto b0 = static_cast<uint8_t>(utf8[0]);
  if (b0 < 0x80) return b0;
  const size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  char32_t cp = b0 & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i]) & 0x3F);
  return cp;
}

// A real terminal emulator reading what the renderer draws.
class Terminal {
 public:
  explicit Terminal(TermSize size = {}) : size_(size), vt_(vterm_new(size.rows, size.cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Terminal*>(user)->cursorVisible = val->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  VTermScreenCell CellAt(int row, int col) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }

  // Every cell as the surface says, glyph and colours, and the cursor on its
  // cursor; on a smaller terminal the surface's last rows and first columns,
  // the cursor on the nearest cell shown.
  void ExpectShows(const VideoSurface& s) const {
    const int hidden = HiddenRows(size_);
    for (int r = 1 + hidden; r <= 25; ++r) {
      for (int c = 1; c <= std::min(80, size_.cols); ++c) {
        const Cell want = s.At(r, c);
        const VTermScreenCell got = CellAt(r - hidden, c);
        const char32_t glyph = FirstCodePoint(Cp437Glyph(want.ch));
        const char32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
        ASSERT_EQ(shown, glyph) << "glyph at " << r << "," << c << " of byte " << int(want.ch);
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.fg) && VTERM_COLOR_IS_INDEXED(&got.bg)) << r << "," << c;
        ASSERT_EQ(got.fg.indexed.idx, AnsiIndexOfPc(want.attr & 0x0F)) << "foreground at " << r << "," << c;
        ASSERT_EQ(got.bg.indexed.idx, AnsiIndexOfPc((want.attr >> 4) & 0x07)) << "background at " << r << "," << c;
        ASSERT_EQ(got.attrs.blink != 0, (want.attr & 0x80) != 0) << "blink at " << r << "," << c;
        ASSERT_EQ(got.attrs.bold, 0u) << "bright is a colour, not bold";
      }
    }
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    EXPECT_EQ(pos.row + 1, std::max(1, s.CursorRow() - hidden));
    EXPECT_EQ(pos.col + 1, std::min(s.CursorCol(), size_.cols));
    EXPECT_TRUE(cursorVisible);
  }

  bool cursorVisible = true;

 private:
  const TermSize size_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

VideoSurface RandomSurface(std::mt19937& rng) {
  VideoSurface s;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      s.At(r, c) = Cell{static_cast<uint8_t>(rng() % 256), static_cast<uint8_t>(rng() % 256)};
  s.SetCursor(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80));
  return s;
}

TEST(ScreenRenderer, FullRedrawShowsEveryByteAndAttribute) {
  VideoSurface s;
  for (int i = 0; i < 2000; ++i) {
    // every byte with every attribute, cell after cell
    s.At(1 + i / 80, 1 + i % 80) = Cell{static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i / 256 * 37 + i) % 256)};
  }
  s.SetCursor(25, 80);
  Terminal t;
  t.Write("\x1b[31mjunk everywhere\x1b[5;5Hmore");
  t.Write(RenderFull(s));
  t.ExpectShows(s);
}

TEST(ScreenRenderer, ChangesBringTheTerminalUpToDate) {
  std::mt19937 rng(7);
  VideoSurface shown = RandomSurface(rng);
  Terminal t;
  t.Write(RenderFull(shown));
  for (int round = 0; round < 20; ++round) {
    VideoSurface next = shown;
    const int changes = static_cast<int>(rng() % 60);
    for (int i = 0; i < changes; ++i) {
      Cell& c = next.At(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80));
      c = Cell{static_cast<uint8_t>(rng() % 256), static_cast<uint8_t>(rng() % 256)};
    }
    if (round % 3 == 0) next.At(7, 80) = Cell{'x', 0x1E};  // a run that meets the right edge
    if (round % 3 == 0) next.At(8, 1) = Cell{'y', 0x1E};
    next.SetCursor(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80));
    t.Write(RenderChanges(shown, next));
    ASSERT_NO_FATAL_FAILURE(t.ExpectShows(next)) << "round " << round;
    shown = next;
  }
}

// A sysop's terminal smaller than the screen: the status area on its last
// two rows, the screen above cut from the top, the columns beyond its width
// cut, and never a scroll; a larger one shows the screen at its top left.
struct SmallCase {
  const char* name;
  TermSize size;
};

class ScreenRendererOn : public ::testing::TestWithParam<SmallCase> {};

TEST_P(ScreenRendererOn, TerminalOfEverySizeShowsWhatFits) {
  const TermSize size = GetParam().size;
  std::mt19937 rng(11);
  VideoSurface shown = RandomSurface(rng);
  Terminal t(size);
  t.Write(RenderFull(shown, size));
  ASSERT_NO_FATAL_FAILURE(t.ExpectShows(shown));
  for (int round = 0; round < 20; ++round) {
    VideoSurface next = shown;
    for (int i = 0; i < 40; ++i)
      next.At(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80)) =
          Cell{static_cast<uint8_t>(rng() % 256), static_cast<uint8_t>(rng() % 256)};
    next.At(25, std::min(80, size.cols)) = Cell{static_cast<uint8_t>('a' + round), 0x1E};  // the last cell shown
    next.SetCursor(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80));
    t.Write(RenderChanges(shown, next, size));
    ASSERT_NO_FATAL_FAILURE(t.ExpectShows(next)) << "round " << round;
    shown = next;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenRendererOn,
                         ::testing::Values(SmallCase{"Rows24", {24, 80}}, SmallCase{"Rows20Cols60", {20, 60}},
                                           SmallCase{"Cols60", {25, 60}}, SmallCase{"TwoRows", {2, 80}},
                                           SmallCase{"Larger", {30, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenRenderer, ChangesOutsideASmallTerminalWriteNothing) {
  VideoSurface before;
  VideoSurface after = before;
  after.At(1, 1) = Cell{'x', 0x1F};   // cut from the top of a 24-row terminal
  after.At(24, 61) = Cell{'y', 0x1F}; // beyond 60 columns
  EXPECT_EQ(RenderChanges(before, after, {24, 60}), "");
  EXPECT_NE(RenderChanges(before, after, {25, 80}), "");
}

TEST(ScreenRenderer, UnchangedCellsAreNotWritten) {
  VideoSurface before;
  Terminal t;
  t.Write(RenderFull(before));
  t.Write("\x1b[10;10HZ\x1b[25;80HQ");  // marks the renderer must leave alone
  VideoSurface after = before;
  after.At(10, 11) = Cell{'a', 0x4F};
  after.At(25, 79) = Cell{'b', 0x07};
  const std::string bytes = RenderChanges(before, after);
  t.Write(bytes);
  EXPECT_EQ(t.CellAt(10, 10).chars[0], U'Z');
  EXPECT_EQ(t.CellAt(25, 80).chars[0], U'Q');
  EXPECT_EQ(t.CellAt(10, 11).chars[0], U'a');
  EXPECT_EQ(t.CellAt(25, 79).chars[0], U'b');
  EXPECT_TRUE(t.cursorVisible);
  EXPECT_EQ(bytes.rfind("\x1b[?25l", 0), 0u) << "the cursor is hidden while drawing";
}

TEST(ScreenRenderer, NothingChangedWritesNothing) {
  VideoSurface s;
  s.At(3, 3) = Cell{'x', 0x1F};
  EXPECT_EQ(RenderChanges(s, s), "");
  VideoSurface moved = s;
  moved.SetCursor(4, 4);
  EXPECT_EQ(RenderChanges(s, moved), "\x1b[?25l\x1b[4;4H\x1b[?25h");
}

TEST(ScreenRenderer, EmulatedArtLooksAsOnThePc) {
  VideoSurface s;
  Emulator emu(s, true, false);
  emu.ResetEmulator(1, 1, 80, 23);
  emu.EmulateText(
      "\x1b[2J\x1b[1;33;44m\xc9\xcd\xcd\xcd\xbb\x1b[0m\r\n"
      "\x1b[1;33;44m\xba\x1b[5;31;47m \x03 \x1b[0;1;33;44m\xba\x1b[0m  \x1b[32m\xb0\xb1\xb2\xdb\r\n"
      "\x1b[1;33;44m\xc8\xcd\xcd\xcd\xbc\x1b[0m\x07\x00 \x16\x01\x1e\x19\xfe\x05"s);
  Terminal t;
  t.Write(RenderFull(s));
  t.ExpectShows(s);
  EXPECT_EQ(t.CellAt(1, 1).chars[0], U'╔');
  EXPECT_EQ(t.CellAt(2, 3).chars[0], U'♥');
  EXPECT_EQ(t.CellAt(3, 6).chars[0], U'•');  // the bell byte as the PC shows it
}

TEST(ScreenRenderer, AnsiLinesColourEachRunAndResetAtTheLineEnd) {
  VideoSurface s;
  s.At(1, 1) = Cell{0xC9, 0x1E};
  s.At(1, 2) = Cell{0xCD, 0x1E};
  s.At(2, 80) = Cell{'x', 0x8C};
  const std::string lines = AnsiLines(s, 2);
  EXPECT_EQ(lines, "\x1b[0;93;44m╔═\x1b[0;37;40m" + std::string(78, ' ') + "\x1b[0m\n" +
                       "\x1b[0;37;40m" + std::string(79, ' ') + "\x1b[0;5;91;40mx\x1b[0m\n");
}

TEST(Cp437, GlyphsOfControlAndHighBytes) {
  EXPECT_EQ(Cp437Glyph(0x00), " ");
  EXPECT_EQ(Cp437Glyph(0x07), "•");
  EXPECT_EQ(Cp437Glyph(0x1B), "←");
  EXPECT_EQ(Cp437Glyph('A'), "A");
  EXPECT_EQ(Cp437Glyph(0x7F), "⌂");
  EXPECT_EQ(Cp437Glyph(0x80), "Ç");
  EXPECT_EQ(Cp437Glyph(0xB3), "│");
  EXPECT_EQ(Cp437Glyph(0xE1), "ß");
  EXPECT_EQ(Cp437Glyph(0xFF), "\u00a0");
  EXPECT_EQ(Cp437ToUtf8("\xc9\xcd\xbb"), "╔═╗");
}

TEST(Cp437, TypedCharactersMapBackToTheirByte) {
  for (int b = 0x80; b <= 0xFF; ++b)
    EXPECT_EQ(Cp437FromCodePoint(FirstCodePoint(Cp437Glyph(static_cast<uint8_t>(b)))), b);
  EXPECT_EQ(Cp437FromCodePoint(U'a'), 'a');
  EXPECT_EQ(Cp437FromCodePoint(U'☺'), -1);  // would type a control byte
  EXPECT_EQ(Cp437FromCodePoint(U'€'), -1);
  EXPECT_EQ(Cp437FromCodePoint(0x1F600), -1);
}

}  // namespace
}  // namespace gw
