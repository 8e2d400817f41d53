#include <vterm.h>

#include "DoorFixture.h"

namespace gw::test {
namespace {

// Starts a door whose local attribute is `attr` at the given emulation level.
class OutputTest : public DoorTest {
 protected:
  void At(const char* graphics, uint8_t attr) {
    Start("1", graphics);
    // Put the colour in force on both screens through the AVATAR command,
    // which the local emulator understands at every level.
    door.LocalScreen().EmulateText(std::string{'\x16', '\x01', static_cast<char>(attr)});
  }
};

TEST_F(OutputTest, ColourCodeSendsOnlyWhatChanges) {
  struct Case {
    const char* graphics;
    uint8_t attr;
    int fg, bg;
    std::string code;
  } cases[] = {
      {"1", 0x1E, 7, 1, "\x1b[0m\x1b[37m\x1b[44m"},
      {"1", 0x1E, 15, 1, "\x1b[37m"},
      {"1", 0x07, 12, 0, "\x1b[1m\x1b[31m"},
      {"1", 0x07, 7, 0, ""},
      {"1", 0x07, 15, 4, "\x1b[1m\x1b[37m\x1b[41m"},
      {"2", 0x07, 15, 4, std::string{'\x16', '\x01', 79}},
      {"2", 0x4F, 15, 4, ""},
      {"0", 0x07, 15, 4, ""},
  };
  for (const Case& c : cases) {
    OwnDoor own;
    DoorMessageTable m = StandardMessages(true);
    m[DoorMessage::kCommPort] = "1";
    m[DoorMessage::kGraphicsMode] = c.graphics;
    own.Start(m);
    own.door.LocalScreen().EmulateText(std::string{'\x16', '\x01', static_cast<char>(c.attr)});
    EXPECT_EQ(own.door.ColourCode(c.fg, c.bg), c.code) << c.graphics << " " << int(c.attr);
  }
}

TEST_F(OutputTest, CentreTextPrefixForEachLevel) {
  const std::string ten = "0123456789";
  At("0", 7);
  EXPECT_EQ(door.CentreText(ten), "\r" + std::string(35, ' ') + ten);
  EXPECT_EQ(door.CentreText(std::string(79, 'x')), std::string(79, 'x'));

  OwnDoor ansi;
  DoorMessageTable m = StandardMessages(true);
  m[DoorMessage::kCommPort] = "1";
  ansi.Start(m);
  EXPECT_EQ(ansi.door.CentreText(ten), "\x1b[34C" + ten);
  // The column count from one digit to two, and none to move.
  for (const auto& [length, move] : {std::pair{78, "0"}, {60, "9"}, {58, "10"}, {0, "39"}}) {
    const std::string text(static_cast<size_t>(length), 'x');
    EXPECT_EQ(ansi.door.CentreText(text), "\x1b[" + std::string(move) + "C" + text) << length;
  }

  OwnDoor avt;
  m[DoorMessage::kGraphicsMode] = "2";
  avt.Start(m);
  avt.door.PrintText("\r\n\r\n");
  const std::string avatarPrefix{'\x16', '\x08', 3, 35};
  EXPECT_EQ(avt.door.CentreText(ten), avatarPrefix + ten);
}

TEST_F(OutputTest, RemoteFirstThenLocalAndTheBellStaysRemote) {
  Start("1", "1");
  door.PrintLine("Hi");
  door.RingBell();
  door.Flush();
  EXPECT_EQ(p.serial.sent, "Hi\r\n\a");
  EXPECT_EQ(p.Row(1).substr(0, 3), "Hi ");
  EXPECT_EQ(p.Row(2)[0], ' ');
  EXPECT_EQ(door.LocalScreen().CursorRow(), 2);
}

TEST_F(OutputTest, ClearScreenForPlainTextSendsAFormFeedAndLeavesCyan) {
  Start("1", "0");
  door.ClearScreen();
  door.Flush();
  EXPECT_EQ(p.serial.sent, "\f");
  EXPECT_EQ(door.LocalScreen().Attribute(), 3);
  EXPECT_EQ(p.Row(25).substr(41, 9), "2400 Baud");
}

// A terminal of the VT100 family, as most callers have today: erasing the
// screen leaves its cursor where it was.
class Vt100 {
 public:
  Vt100() : vt_(vterm_new(25, 80)) { vterm_screen_reset(vterm_obtain_screen(vt_), 1); }
  ~Vt100() { vterm_free(vt_); }
  Vt100(const Vt100&) = delete;
  Vt100& operator=(const Vt100&) = delete;
  void Write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  std::string Row(int row) const {
    std::string text;
    for (int col = 0; col < 80; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{row - 1, col}, &cell);
      text += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
    }
    return text;
  }
  int CursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
  }

 private:
  VTerm* vt_;
};

TEST_F(OutputTest, AnsiClearScreenPutsTheNextLineAtTheTopOfAVt100Terminal) {
  Start("1", "1");
  door.ClearScreen();
  door.PrintLine("Welcome");
  door.Flush();
  Vt100 caller;
  caller.Write("earlier text\x1b[13;20H");  // the caller's cursor on row 13
  caller.Write(p.serial.sent);
  EXPECT_EQ(caller.Row(1).substr(0, 8), "Welcome ");
  EXPECT_EQ(caller.Row(13), std::string(80, ' '));
  EXPECT_EQ(caller.CursorRow(), 2);
  // The local screen homes the same way.
  EXPECT_EQ(p.Row(1).substr(0, 8), "Welcome ");
  EXPECT_EQ(door.LocalScreen().CursorRow(), 2);
}

TEST_F(OutputTest, CountsOfZeroPrintNothing) {
  Start("1", "1");
  door.BlankLines(0);
  door.EraseBack(-2);
  door.BlankLines(2);
  door.EraseBack(1);
  door.Flush();
  EXPECT_EQ(p.serial.sent, "\r\n\r\n\b \b");
}

}  // namespace
}  // namespace gw::test
