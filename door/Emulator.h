// The local ANSI/AVATAR screen emulator: every byte sent to the caller is fed
// here too, and painted into the local video surface inside the text window
// (columns 1-80, rows 1 to the last text row), so that the sysop's screen
// shows what the caller sees. Rows below the window belong to the status
// area and are never touched.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/VideoSurface.h"

namespace gw {

class Emulator {
 public:
  // `avatar`: AVATAR commands (bytes 22 and 25) interpreted; `mono`: a
  // monochrome adapter (colour renditions ignored); `lastTextRow`: the row
  // a line count of 0 stands for in ScrollArea.
  Emulator(VideoSurface& screen, bool avatar, bool mono, int lastTextRow = 23);

  // Each byte through EmulateChar, then the hardware cursor to the cursor.
  void EmulateText(std::string_view text);
  void EmulateChar(uint8_t b);
  // Initial state with the text window (falls back to 1,1,80,25 when the
  // window does not fit the screen).
  void ResetEmulator(int left = 1, int top = 1, int right = 80, int bottom = 23);
  void ClearWindow();
  void ScrollWindowUp();
  void ScrollArea(int direction, int top, int left, int bottom, int right, int lines, uint8_t attr);
  void RepeatPattern(std::string_view pattern, int count);

  // The current attribute: the record of the colour in force on both screens.
  uint8_t Attribute() const { return attr_; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  // Bytes fed and cells written by pattern repeats since the reset: what the
  // repeats of the input cost (the cells a repeat stands for, however few
  // of them stay on the screen).
  long RepeatWork() const { return repeatWork_; }
  // Repeats of printable cells painted one cell at a time, as any other
  // text: the screen the closed form must give (for tests).
  void PaintRepeatsCellByCell(bool on) { cellByCell_ = on; }

 private:
  // Where the input stands: every byte outside the short ways is dispatched
  // on this alone.
  enum class State : uint8_t {
    kText,           // outside any sequence: characters and control bytes
    kEscape,         // after ESC: "[" opens an ANSI sequence, anything else is text
    kAnsi,           // ESC [ ...: digits and ";" up to the final byte
    kMusicStart,     // ESC [ ... M: "F" starts music, anything else is text
    kMusic,          // the notes, swallowed up to ^N; an ESC ends them and starts anew
    kAvatarCommand,  // after ^V: the command byte comes
    kAvatarArgs,     // an AVATAR command's argument bytes, argsLeft_ of them to come
  };
  static constexpr int kParams = 11;
  static constexpr int kStoredParams = 10;
  static constexpr int kRepeatChar = 0x100;

  void Normal(uint8_t b);
  void AnsiByte(uint8_t b);
  // The final byte of an ANSI sequence carried out with its stored
  // parameters; false when it is not one.
  bool AnsiFinal(uint8_t b, const int* params, int count);
  // ESC [ ... whole from `p` (at the ESC) to its final byte, when it
  // holds nothing but digits and ";": carried out, and the byte after it
  // given back. Otherwise nullptr, and the sequence goes byte by byte.
  const uint8_t* WholeSequence(const uint8_t* p, const uint8_t* end);
  // A character repeat or a pattern repeat whole from `p` (at its ^Y or
  // ^V): carried out, and the byte after it given back; otherwise nullptr.
  const uint8_t* WholeRepeat(const uint8_t* p, const uint8_t* end);
  // Plain characters from `p` on, with insert mode off: the byte after them.
  const uint8_t* PutRun(const uint8_t* p, const uint8_t* end);
  void StoreParam();
  uint8_t Rendition(uint8_t a, int p) const;  // `a` after SGR parameter p
  // The end of an SGR: `applied` is the attribute after the stored
  // renditions in order; none stored stands for one 0.
  void SetRenditions(uint8_t applied, int count) {
    attr_ = count == 0 ? Rendition(attr_, 0) : applied;
  }
  void AvatarCommand(uint8_t b);
  void AvatarArgument(uint8_t b);
  void RunAvatar();
  void Put(uint8_t b, bool shift);
  class Expansion;
  // A pattern of printable bytes and whole character repeats, `count`
  // times, painted in closed form; false when the pattern holds anything
  // else, or it cannot be painted so here.
  bool PaintPattern(std::string_view pattern, int count);
  // `cells` cells of the expansion from the cursor on, as the plain path
  // would write them one by one: the window scrolled once, only the cells
  // that stay in it written, the cursor where the last one leaves it.
  void Paint(Expansion& cells, long count);
  void CarriageReturn() { col_ = left_; }
  void LineFeed();
  // Past the right edge: to the left edge of the next line.
  void Wrap() {
    CarriageReturn();
    LineFeed();
  }
  // The cells of window row `row`, wherever the ring has put it.
  Cell* Line(int row) { return screen_.RingLine(row); }
  void ClearToEol();
  void DeleteChar();
  int ClampRow(int r) const;
  int ClampCol(int c) const;

  VideoSurface& screen_;
  bool avatar_;
  bool mono_;
  int lastTextRow_;
  uint8_t attr_ = 7;
  int row_ = 1;
  int col_ = 1;

  int left_ = 1, top_ = 1, right_ = 80, bottom_ = 23;
  int savedRow_ = 1, savedCol_ = 1;
  State state_ = State::kText;
  int params_[kParams] = {};
  int number_ = 0;
  int paramCount_ = 0;
  bool digitSeen_ = false;
  int argsLeft_ = 0;  // argument bytes still to come in kAvatarArgs
  int avatarCommand_ = 0;  // an AVATAR command byte, or kRepeatChar for ^Y
  int argCount_ = 0;
  uint8_t args_[260] = {};  // the longest: pattern length, 255 bytes, count
  bool insert_ = false;
  int repeatDepth_ = 0;  // pattern repeats being carried out, one inside the other
  long nestedWork_ = 0;  // work of the nested ones inside the outermost
  long repeatWork_ = 0;
  bool cellByCell_ = false;
  std::vector<Cell> repeatCells_;  // the cells of one repetition, reused
};

}  // namespace gw
