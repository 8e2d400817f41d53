#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/Emulator.h"

namespace gw {
namespace {

using namespace std::string_literals;

// Cells expected from (row, col) on; attr -1 leaves attributes unchecked.
struct Expect {
  int row;
  int col;
  std::string text;
  int attr = -1;
};

struct Case {
  const char* name;
  std::string input;
  int row;
  int col;
  int attr;
  std::vector<Expect> cells = {};
  bool avatar = true;
  bool mono = false;
};

// The window starts full of dots so that blanking shows; the status rows
// hold a marker that the emulator must never touch.
constexpr uint8_t kStatusAttr = 0x1B;

void Prefill(VideoSurface& s) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s.At(r, c) = Cell{static_cast<uint8_t>(r > 23 ? '#' : '.'), 7};
  for (int c = 1; c <= 80; ++c) s.At(24, c).attr = s.At(25, c).attr = kStatusAttr;
}

std::string Text(const VideoSurface& s, int row, int col, size_t n) {
  return s.RowText(row).substr(static_cast<size_t>(col - 1), n);
}

bool StatusRowsIntact(const VideoSurface& s) {
  for (int r = 24; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (!(s.At(r, c) == Cell{'#', kStatusAttr})) return false;
  return true;
}

// Everything a run leaves behind, for comparing runs.
struct Outcome {
  VideoSurface screen;
  int row = 0, col = 0, attr = 0;
  bool operator==(const Outcome& o) const {
    return screen.Cells() == o.screen.Cells() && screen.CursorRow() == o.screen.CursorRow() &&
           screen.CursorCol() == o.screen.CursorCol() && row == o.row && col == o.col &&
           attr == o.attr;
  }
};

Outcome Feed(const std::vector<std::string_view>& pieces, bool avatar, bool mono) {
  Outcome out;
  Prefill(out.screen);
  Emulator emu(out.screen, avatar, mono);
  emu.ResetEmulator(1, 1, 80, 23);
  for (std::string_view p : pieces) emu.EmulateText(p);
  out.row = emu.CursorRow();
  out.col = emu.CursorCol();
  out.attr = emu.Attribute();
  return out;
}

std::vector<std::string_view> OneByOne(std::string_view in) {
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < in.size(); ++i) bytes.push_back(in.substr(i, 1));
  return bytes;
}

// `inner` inside `depth` pattern repeats of count 1, one in the other.
std::string Nested(std::string inner, int depth) {
  for (int i = 0; i < depth; ++i)
    inner = "\x16\x19"s + static_cast<char>(inner.size()) + inner + "\x01";
  return inner;
}

const std::vector<Case> kCases = {
    // ANSI cursor positioning and movement
    {"CupRowAndColumn", "\x1b[10;40H", 10, 40, 7},
    {"CupEmptyFirstParameterIsNotCounted", "\x1b[;5H", 5, 1, 7},
    {"CupWithoutParametersGoesHome", "\x1b[5;5H\x1b[H", 1, 1, 7},
    {"CupZeroCountsAsOne", "\x1b[0;0f", 1, 1, 7},
    {"CupClampedToTheWindow", "\x1b[30;90H", 23, 80, 7},
    {"DownStopsAtTheBottom", "\x1b[20H\x1b[99B", 23, 1, 7},
    {"UpZeroMovesOne", "\x1b[5;5H\x1b[0A", 4, 5, 7},
    {"RightAndLeft", "\x1b[5;5H\x1b[2C\x1b[3D", 5, 4, 7},
    {"MovesStopAtTheEdges", "\x1b[3;3H\x1b[9A\x1b[9D\x1b[99C", 1, 80, 7},
    {"SaveAndRestore", "\x1b[5;10H\x1b[s\x1b[1;1Hx\x1b[u", 5, 10, 7},
    {"StatusRequestIsNotAnswered", "\x1b[6n", 1, 1, 7, {{1, 1, "."}}},
    // erasing
    {"EraseWindowInTheCurrentAttribute", "ab\x1b[44m\x1b[2J", 1, 1, 0x17,
     {{1, 1, "  ", 0x17}, {23, 79, "  ", 0x17}}},
    {"EveryEraseFormClearsTheWindow", "\x1b[5;5H\x1b[0J", 1, 1, 7, {{1, 1, " "}, {23, 80, " "}}},
    {"EraseToEndOfLine", "abcdef\r\x1b[2C\x1b[K", 1, 3, 7, {{1, 1, "ab  "}, {1, 80, " "}, {2, 1, "."}}},
    // renditions
    {"BrightRedOnBlue", "\x1b[1;31;44m", 1, 1, 0x1C},
    {"ReverseKeepsBright", "\x1b[1;31;44m\x1b[7m", 1, 1, 0x49},
    {"EmptyRenditionResets", "\x1b[1;31;44m\x1b[m", 1, 1, 7},
    {"BlinkThenColours", "\x1b[5;32;40m", 1, 1, 0x82},
    {"ForegroundKeepsBright", "\x1b[1m\x1b[34m", 1, 1, 0x09},
    {"UnknownRenditionIgnored", "\x1b[33;4;22m", 1, 1, 6},
    {"TextTakesTheColour", "\x1b[32mA", 1, 2, 2, {{1, 1, "A", 2}}},
    {"MonochromeIgnoresColours", "\x1b[31;44m", 1, 1, 7, {}, true, true},
    {"MonochromeKeepsBright", "\x1b[1;31m", 1, 1, 0x0F, {}, true, true},
    {"ParametersPastTheTenthAreDropped", "\x1b[0;0;0;0;0;0;0;0;0;0;31m", 1, 1, 7},
    {"PastTheTenthDigitsKeepAdding", "\x1b[0;0;0;0;0;0;0;0;0;0;20;0;0X", 1, 3, 7, {{1, 1, "0X"}}},
    // malformed and unsupported sequences
    {"RunawayNumberEndsTheSequence", "\x1b[2000A", 1, 3, 7, {{1, 1, "0A."}}},
    {"NumbersEndOnlyFrom199On", "\x1b[1990C", 1, 3, 7, {{1, 1, "0C."}}},
    {"ThreeAndFourDigitNumbers", "\x1b[100CZ\x1b[1989A", 1, 1, 7, {{1, 79, ".Z"}, {2, 1, "."}}},
    {"UnsupportedTailIsShown", "\x1b[?7h", 1, 4, 7, {{1, 1, "?7h"}}},
    {"EscWithoutBracketIsDropped", "\x1bX", 1, 2, 7, {{1, 1, "X."}}},
    {"EscInsideASequenceStartsANewOne", "\x1b[3\x1b[5;5H", 5, 5, 7, {{1, 1, "."}}},
    // music
    {"MusicIsSwallowedUpToCtrlN", "\x1b[MFT120 L4 CDE\x0eX", 1, 2, 7, {{1, 1, "X."}}},
    {"MusicEndsAtEsc", "\x1b[MFab\x1b[2;2HZ", 2, 3, 7, {{1, 1, "."}, {2, 2, "Z"}}},
    {"MWithoutFIsNoMusic", "\x1b[MX", 1, 2, 7, {{1, 1, "X."}}},
    {"AnySequenceEndingInMIsMusic", "\x1b[2MFxyz\x0e", 1, 1, 7, {{1, 1, "."}}},
    // control bytes
    {"TabFromColumnOne", "\t", 1, 8, 7},
    {"TabFromColumnEight", "\x1b[1;8H\t", 1, 16, 7},
    {"TabStopsAtTheRightEdge", "\x1b[1;79H\t\t", 1, 80, 7},
    {"CarriageReturn", "abc\r", 1, 1, 7},
    {"LineFeedKeepsTheColumn", "abc\n", 2, 4, 7},
    {"LineFeedAtTheBottomScrolls", "top\x1b[23;5H\x1b[41m\n", 23, 5, 0x47,
     {{1, 1, "..."}, {22, 1, "."}, {23, 1, "  ", 0x47}}},
    {"BackspaceAtTheLeftEdgeDoesNothing", "\b", 1, 1, 7, {{1, 1, "."}}},
    {"BackspaceBlanksTheCell", "abcde\b", 1, 5, 7, {{1, 1, "abcd ."}}},
    {"FormFeedLeavesCyan", "\x1b[44mab\x0c", 1, 1, 3, {{1, 1, "  ", 3}}},
    {"BellAndNulAreShown", "\x07\0"s, 1, 3, 7, {{1, 1, "\x07\0."s}}},
    {"WrapAtTheRightEdge", "\x1b[5;80HAB", 6, 2, 7, {{5, 80, "A"}, {6, 1, "B"}}},
    {"WrapAtTheLastCellScrolls", "\x1b[23;80HZ", 23, 1, 7, {{22, 80, "Z"}, {23, 1, " "}}},
    // AVATAR
    {"AvatarSetAttribute", "\x16\x01\x1f", 1, 1, 0x1F},
    {"AvatarBlink", "\x16\x02", 1, 1, 0x87},
    {"AvatarMoves", "\x1b[5;5H\x16\x03\x16\x05\x16\x05\x16\x04\x16\x06", 5, 4, 7},
    {"AvatarMovesStopAtTheEdges", "\x16\x03\x16\x05\x1b[23;80H\x16\x04\x16\x06", 23, 80, 7},
    {"AvatarClearToEndOfLine", "abcdef\r\x16\x06\x16\x06\x16\x07", 1, 3, 7, {{1, 1, "ab  "}}},
    {"AvatarGoTo", "\x16\x08\x05\x0a", 5, 10, 7},
    {"AvatarGoToClamped", "\x16\x08\x1e\x63", 23, 80, 7},
    {"AvatarGoToZero", "\x1b[5;5H\x16\x08\0\0"s, 1, 1, 7},
    {"AvatarRepeatCharacter", "\x19x\x05", 1, 6, 7, {{1, 1, "xxxxx."}}},
    {"AvatarRepeatWraps", "\x1b[1;79H\x19-\x03", 2, 2, 7, {{1, 79, "--"}, {2, 1, "-."}}},
    {"AvatarRepeatZeroWritesNothing", "\x19x\0"s, 1, 1, 7, {{1, 1, "."}}},
    {"AvatarRepeatPattern", "\x16\x19\x02" "ab\x03", 1, 7, 7, {{1, 1, "ababab."}}},
    {"AvatarNestedPattern", "\x16\x19\x07" "a\x16\x19\x01" "b\x02" "c\x02", 1, 9, 7,
     {{1, 1, "abbcabbc."}}},
    {"AvatarRepeatsNestEightDeep", Nested("x", 8), 1, 2, 7, {{1, 1, "x."}}},
    {"AvatarRepeatNestedDeeperIsDropped", Nested("x", 9) + "y", 1, 2, 7, {{1, 1, "y."}}},
    {"AvatarPatternCarriesSequences", "\x16\x19\x06\x1b[32mx\x02", 1, 3, 2, {{1, 1, "xx", 2}}},
    {"AvatarEmptyPatternTakesItsCount", "\x16\x19\0\x05X"s, 1, 2, 7, {{1, 1, "X."}}},
    {"AvatarUnknownCommandIsShown", "\x16Z", 1, 2, 7, {{1, 1, "Z."}}},
    {"AvatarCommandInsideAnAnsiSequence", "\x1b[3\x16\x01\x1f", 1, 1, 0x1F},
    {"AvatarOffDropsCtrlVAndCtrlY", "\x16\x01" "A\x19x\x05", 1, 5, 7, {{1, 1, "\x01" "Ax\x05."}},
     false},
    {"InsertShiftsTheLine", "0123456789ABC\x1b[1;10H\x16\x09Z", 1, 11, 7, {{1, 1, "012345678Z9ABC."}}},
    {"InsertLosesTheRightEdgeCell", "\x1b[1;80HQ\x1b[1;79H\x16\x09R", 1, 80, 7, {{1, 78, ".R."}}},
    {"CommandEndsInsert", "abc\r\x16\x09\x16\x06X", 1, 3, 7, {{1, 1, "aXc."}}},
    {"RepeatDoesNotShiftOrEndInsert", "abc\r\x16\x09\x19Z\x02Y", 1, 4, 7, {{1, 1, "ZZYc."}}},
    {"DeleteCharacter", "abcdef\r\x16\x0e", 1, 1, 7, {{1, 1, "bcdef."}, {1, 79, ". "}}},
    {"ScrollAreaUp", "\x1b[2Haaaaaa\x1b[3Hbbbbbb\x1b[4Hcccccc\x16\x0a\x01\x02\x02\x04\x05", 4, 7, 7,
     {{2, 1, "abbbba"}, {3, 1, "bccccb"}, {4, 1, "c    c"}}},
    {"ScrollAreaDown", "\x1b[2Haaaaaa\x1b[3Hbbbbbb\x1b[4Hcccccc\x16\x0b\x01\x02\x02\x04\x05", 4, 7, 7,
     {{2, 1, "a    a"}, {3, 1, "baaaab"}, {4, 1, "cbbbbc"}}},
    {"ScrollAreaClampedToTheWindow", "top\x16\x0a\x01\0\0\x63\x63"s, 1, 4, 7,
     {{1, 1, "..."}, {23, 1, " "}}},
    {"ScrollAreaZeroLinesBlanks", "\x1b[2Haaa\x16\x0a\0\x02\x01\x03\x02"s, 2, 4, 7,
     {{2, 1, "  a"}, {3, 1, "  ."}, {4, 1, ".."}}},
    {"ClearAreaReachesOneMoreRowAndColumn", "\x1b[2;2H\x16\x0c\x70\x01\x02", 2, 2, 7,
     {{1, 1, "....."}, {2, 1, ".   ."}, {3, 1, ".   .", 7}, {4, 1, "....."}}},
    {"FillArea", "\x1b[2;2H\x16\x0d\x1e*\x02\x03", 2, 2, 7,
     {{1, 2, "..."}, {2, 1, ".***.", -1}, {3, 2, "***", 0x1E}, {4, 2, "."}}},
    {"FillAreaClamped", "\x1b[23;79H\x16\x0d\x1e*\x05\x05", 23, 79, 7, {{23, 78, ".**"}}},
    // repeats that wrap and scroll, painted in closed form
    {"RepeatAtTheBottomScrollsOnce", "\x1b[23;78H\x1b[44m\x19x\x05", 23, 3, 0x17,
     {{21, 78, "..."}, {22, 77, ".xxx"}, {23, 1, "xx ", 0x17}}},
    {"PatternKeepsItsPhaseAcrossLines", "\x16\x19\x03" "abc\xff", 10, 46, 7,
     {{1, 1, "abca"}, {2, 1, "cab"}, {9, 80, "c"}, {10, 43, "abc."}, {11, 1, "."}}},
    {"PatternLongerThanTheWindow", "\x1b[23H\x16\x19\x07" "abcdefg\xff", 23, 26, 7,
     {{1, 1, "abcdefgabc"}, {22, 80, "c"}, {23, 1, "defgabc"}, {23, 25, "g "}}},
    {"RepeatScrollsTheWindowOutOfSight", "\x16\x19\x03\x19Q\xff\x0a", 23, 71, 7,
     {{1, 1, "QQQ"}, {23, 70, "Q "}}},
    {"RepeatFromTheLastCell", "\x1b[23;80H\x19y\x01z", 23, 2, 7, {{22, 79, ".y"}, {23, 1, "z "}}},
    {"RepeatedCharacterMayBeAnyByte", "\x19\x1b\x02\x19\x16\x01", 1, 4, 7, {{1, 1, "\x1b\x1b\x16."}}},
    // The character repeats after the bound give nothing, the rest of the
    // pattern still shows: 170 repetitions whole, then 85 dashes.
    {"CharacterRepeatsShareTheBound", "\x16\x19\x0a\x19" "a\xff\x19" "b\xff\x19" "c\xff-\xff", 23, 66, 7,
     {{22, 58, "cc--"}, {23, 1, "-----"}, {23, 64, "-- "}}},
};

class EmulatorCase : public ::testing::TestWithParam<Case> {};

TEST_P(EmulatorCase, GivesTheExpectedScreen) {
  const Case& c = GetParam();
  const Outcome out = Feed({c.input}, c.avatar, c.mono);
  EXPECT_EQ(out.row, c.row);
  EXPECT_EQ(out.col, c.col);
  EXPECT_EQ(out.screen.CursorRow(), c.row) << "hardware cursor";
  EXPECT_EQ(out.screen.CursorCol(), c.col) << "hardware cursor";
  EXPECT_EQ(out.attr, c.attr);
  for (const Expect& e : c.cells) {
    EXPECT_EQ(Text(out.screen, e.row, e.col, e.text.size()), e.text) << "at " << e.row << "," << e.col;
    if (e.attr < 0) continue;
    for (size_t i = 0; i < e.text.size(); ++i)
      EXPECT_EQ(out.screen.At(e.row, e.col + static_cast<int>(i)).attr, e.attr)
          << "attribute at " << e.row << "," << e.col + static_cast<int>(i);
  }
  EXPECT_TRUE(StatusRowsIntact(out.screen));
}

// Fed whole, a sequence goes the short way only with a few bytes after it,
// and fed a byte at a time it never does: the text after the case gives the
// whole feed those bytes, so the two ways are compared in every case.
TEST_P(EmulatorCase, PiecesGiveTheSameScreenAsTheWhole) {
  const Case& c = GetParam();
  const std::string input = c.input + "wxyz";
  const std::string_view in = input;
  const Outcome whole = Feed({in}, c.avatar, c.mono);
  for (size_t at = 1; at < in.size(); ++at)
    EXPECT_TRUE(Feed({in.substr(0, at), in.substr(at)}, c.avatar, c.mono) == whole) << "split at " << at;
  EXPECT_TRUE(Feed(OneByOne(in), c.avatar, c.mono) == whole) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Sequences, EmulatorCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text that scrolls a line at a time keeps the window's rows turned from one
// piece to the next: whatever looks at the screen in between (a frame, a
// copy, a status write, a window of another size) sees it as the text fed
// whole up to there would leave it.
TEST(EmulatorRing, ScrollingPiecesLookTheSameWheneverLookedAt) {
  VideoSurface screen;
  Prefill(screen);
  Emulator emu(screen, true, false);
  emu.ResetEmulator(1, 1, 80, 23);
  std::string fed;
  const auto feed = [&](const std::string& piece) {
    emu.EmulateText(piece);
    fed += piece;
  };
  int shown = 0;  // the time field's last value
  const auto expectAsWhole = [&](int bottom, const char* when) {
    SCOPED_TRACE(when);
    VideoSurface reference;
    Prefill(reference);
    reference.WriteDirect(25, 72, std::to_string(shown), kStatusAttr);
    Emulator whole(reference, true, false);
    whole.ResetEmulator(1, 1, 80, 23);
    whole.EmulateText(fed.substr(0, fed.rfind('|') == std::string::npos ? fed.size() : fed.rfind('|')));
    if (fed.rfind('|') != std::string::npos) {
      whole.ResetEmulator(1, 1, 80, bottom);
      whole.EmulateText(fed.substr(fed.rfind('|') + 1));
    }
    const VideoSurface copy = screen;  // as a frame takes it
    EXPECT_TRUE(copy.Cells() == reference.Cells());
    EXPECT_TRUE(screen.Cells() == reference.Cells());
  };
  for (int k = 1; k <= 30; ++k) {
    feed("\x16\x01" + std::string(1, static_cast<char>(k % 15 + 1)) + "line " + std::to_string(k) + "\r\n");
    screen.WriteDirect(25, 72, std::to_string(shown = k), kStatusAttr);  // the time field, below the window
    if (k % 7 == 0) expectAsWhole(23, ("after line " + std::to_string(k)).c_str());
  }
  EXPECT_EQ(Text(screen, 25, 72, 2), "30");
  // A window of another size takes the screen as it stands.
  emu.ResetEmulator(1, 1, 80, 20);
  fed += '|';
  for (int k = 31; k <= 45; ++k) feed("row " + std::to_string(k) + "\r\n");
  expectAsWhole(20, "in a smaller window");
}

TEST(EmulatorWindow, AWindowThatDoesNotFitFallsBackToTheWholeScreen) {
  VideoSurface s;
  Emulator emu(s, true, false);
  emu.ResetEmulator(1, 1, 80, 26);
  emu.EmulateText("\x1b[99;99H");
  EXPECT_EQ(emu.CursorRow(), 25);
  EXPECT_EQ(emu.CursorCol(), 80);
}

TEST(EmulatorWindow, EverythingStaysInsideASmallerWindow) {
  VideoSurface s;
  Prefill(s);
  Emulator emu(s, true, false);
  emu.ResetEmulator(10, 5, 20, 8);
  EXPECT_EQ(emu.CursorRow(), 5);
  EXPECT_EQ(emu.CursorCol(), 10);
  emu.EmulateText("\x1b[2;3H");
  EXPECT_EQ(emu.CursorRow(), 6);  // positions count from the window's corner
  EXPECT_EQ(emu.CursorCol(), 12);
  emu.EmulateText("\x1b[u\x16\x08\x01\x01");  // the saved position is the corner too
  EXPECT_EQ(emu.CursorRow(), 5);
  EXPECT_EQ(emu.CursorCol(), 10);
  emu.EmulateText("\x1b[2J" + std::string(11 * 5, 'x'));  // wraps within, scrolls twice
  EXPECT_EQ(Text(s, 5, 9, 13), ".xxxxxxxxxxx.");
  EXPECT_EQ(Text(s, 8, 10, 11), std::string(11, ' '));
  EXPECT_EQ(Text(s, 4, 9, 13), std::string(13, '.'));
  EXPECT_EQ(Text(s, 9, 9, 13), std::string(13, '.'));
  EXPECT_EQ(emu.CursorRow(), 8);
  EXPECT_EQ(emu.CursorCol(), 10);
}

TEST(EmulatorScrollArea, ZeroLinesStandForTheLastTextRow) {
  VideoSurface s;
  Prefill(s);
  Emulator emu(s, true, false, 23);
  emu.ScrollArea(0, 1, 1, 25, 80, 0, 7);  // 23 lines up over the whole screen
  EXPECT_EQ(Text(s, 1, 1, 3), "###");
  EXPECT_EQ(Text(s, 3, 1, 3), "   ");
  emu.ScrollArea(1, 0, 0, 40, 90, 1, 7);  // a rectangle off the screen is cut to it
  EXPECT_EQ(Text(s, 2, 1, 3), "###");
}

// Whatever arrives, the cursor stays inside the window, the status rows stay
// as they were, and pieces or single bytes give the same screen as the whole.
TEST(EmulatorRobustness, RandomBytesStayInsideTheWindow) {
  std::mt19937 rng(20240607);
  const std::string alphabet = "\x1b[;0123456789HfABCDsuJKmnM?F\x0e\x16\x19\r\n\b\t\x0c" "ab\xff"s;
  for (int round = 0; round < 200; ++round) {
    std::string in(1 + rng() % 400, '\0');
    for (char& ch : in)
      ch = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    const bool avatar = round % 2 == 0;
    const Outcome whole = Feed({in}, avatar, false);
    ASSERT_GE(whole.row, 1);
    ASSERT_LE(whole.row, 23);
    ASSERT_GE(whole.col, 1);
    ASSERT_LE(whole.col, 80);
    ASSERT_TRUE(StatusRowsIntact(whole.screen)) << "round " << round;
    const size_t at = rng() % in.size();
    const std::string_view v = in;
    ASSERT_TRUE(Feed({v.substr(0, at), v.substr(at)}, avatar, false) == whole) << "round " << round;
    ASSERT_TRUE(Feed(OneByOne(v), avatar, false) == whole) << "round " << round << ", byte by byte";
  }
}

// A repeat whose expansion holds no pattern repeat of its own is shown whole,
// up to 255 x 255 characters, and so is one nested once in another.
TEST(EmulatorRepeat, LongExpansionsAreShownWhole) {
  const std::string pattern = "The quick brown fox jumps over the lazy dog. ";
  std::string widest(255, '\0');
  for (size_t i = 0; i < widest.size(); ++i) widest[i] = pattern[i % pattern.size()];
  std::string widestShown;
  for (int i = 0; i < 255; ++i) widestShown += widest;
  const struct {
    std::string input;
    std::string shown;
  } cases[] = {
      {"\x16\x19\x03\x19x\xff\xff", std::string(65025, 'x')},
      {"\x16\x19\x07\x16\x19\x03\x19x\xff\xff\x01", std::string(65025, 'x')},
      {"\x16\x19\xff" + widest + "\xff", widestShown},
  };
  for (const auto& c : cases) {
    const std::string input = c.input + "wxyz";
    const std::string_view in = input;
    const Outcome expected = Feed({c.shown + "wxyz"}, true, false);
    EXPECT_TRUE(Feed({in}, true, false) == expected) << "whole";
    for (size_t at = 1; at < in.size(); ++at)
      EXPECT_TRUE(Feed({in.substr(0, at), in.substr(at)}, true, false) == expected) << "split at " << at;
    EXPECT_TRUE(Feed(OneByOne(in), true, false) == expected) << "byte by byte";
  }
}

// Repeats inside a repeat can multiply without end: FF 16 19 04 spells out
// its own repeat again at every turn, and a chain of repeats of 255 grows
// 255-fold a level. Each costs its own expansion (at most 255 x 255 bytes
// here) and at most two such expansions more for the repeats inside it.
TEST(EmulatorRepeat, NestedRepeatsCostAFewExpansionsAtMost) {
  std::string chain = "x";
  for (int depth = 0; depth < 6; ++depth)
    chain = "\x16\x19"s + static_cast<char>(chain.size()) + chain + "\xff";
  std::string wide;  // 51 repeats of 255 characters, in a pattern repeated 255 times
  for (int i = 0; i < 51; ++i) wide += "\x16\x19\x01x\xff";
  std::string characters;  // 85 character repeats of 255, in a pattern repeated 255 times
  for (int i = 0; i < 85; ++i) characters += "\x19x\xff";
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"self-spelling", "\x16\x19\x04\xff\x16\x19\x04\xff"},
      {"chain", chain},
      {"wide", "\x16\x19\xff" + wide + "\xff"},
      {"character repeats", "\x16\x19\xff" + characters + "\xff"},
  };
  for (const auto& c : cases) {
    VideoSurface s;
    Prefill(s);
    Emulator emu(s, true, false);
    emu.EmulateText(c.input);
    EXPECT_LE(emu.RepeatWork(), 3L * 255 * 255) << c.name;
    EXPECT_TRUE(StatusRowsIntact(s)) << c.name;
  }
}

// Repeats of printable cells are painted in closed form: whatever the
// window, the cursor, the colour, insert mode and the nesting, the screen,
// cursor and work are those of the repeats painted a cell at a time.
TEST(EmulatorRepeat, ClosedFormPaintsWhatCellByCellPaints) {
  std::mt19937 rng(20261225);
  auto byte = [&rng](int below = 256) { return static_cast<char>(rng() % static_cast<unsigned>(below)); };
  auto printable = [&rng] { return static_cast<char>(32 + rng() % 224); };
  for (int round = 0; round < 120; ++round) {
    std::string in;
    for (int item = 0; item < 5; ++item) {
      std::string pattern;
      const int elements = 1 + static_cast<int>(rng() % (round % 4 == 0 ? 80 : 8));
      for (int e = 0; e < elements; ++e) {
        if (rng() % 3 == 0) {
          pattern += "\x19"s + byte() + byte();
        } else {
          pattern += printable();
        }
      }
      pattern.resize(std::min<size_t>(pattern.size(), 255));
      switch (rng() % 6) {
        case 0: in += "\x16\x08"s + byte(30) + byte(90); break;  // anywhere, clamped
        case 1: in += "\x19"s + byte() + byte(); break;
        case 2: in += "\x16\x09"; break;  // insert mode, ended by the next command
        case 3: in += "\x16\x01"s + byte(); break;
        case 4:  // a pattern repeat in a pattern repeat
          in += "\x16\x19"s + static_cast<char>(pattern.size() + 4) + "\x16\x19"s +
                static_cast<char>(pattern.size()) + pattern + byte() + byte(4);
          break;
        default: in += "\x16\x19"s + static_cast<char>(pattern.size()) + pattern + byte(); break;
      }
    }
    int window[4] = {1, 1, 80, 23};
    if (round % 2 == 1) {
      window[0] = 1 + static_cast<int>(rng() % 80);
      window[1] = 1 + static_cast<int>(rng() % 23);
      window[2] = window[0] + static_cast<int>(rng() % static_cast<unsigned>(81 - window[0]));
      window[3] = window[1] + static_cast<int>(rng() % static_cast<unsigned>(24 - window[1]));
    }
    auto run = [&](bool cellByCell, long& work) {
      Outcome out;
      Prefill(out.screen);
      Emulator emu(out.screen, true, false);
      emu.PaintRepeatsCellByCell(cellByCell);
      emu.ResetEmulator(window[0], window[1], window[2], window[3]);
      emu.EmulateText(in);
      out.row = emu.CursorRow();
      out.col = emu.CursorCol();
      out.attr = emu.Attribute();
      work = emu.RepeatWork();
      return out;
    };
    long closedWork = 0, plainWork = 0;
    const Outcome closed = run(false, closedWork);
    ASSERT_TRUE(closed == run(true, plainWork)) << "round " << round;
    ASSERT_EQ(closedWork, plainWork) << "round " << round;
    ASSERT_TRUE(StatusRowsIntact(closed.screen)) << "round " << round;
  }
}

// A pattern that nests repeats inside repeats must not multiply without end.
TEST(EmulatorRobustness, NestedRepeatsAreBounded) {
  std::string in = "x";
  for (int depth = 0; depth < 60; ++depth)
    in = "\x16\x19"s + static_cast<char>(in.size()) + in + "\xff";
  const Outcome out = Feed({in}, true, false);
  EXPECT_TRUE(StatusRowsIntact(out.screen));
}

}  // namespace
}  // namespace gw
