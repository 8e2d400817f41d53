// The local ANSI/AVATAR screen emulator: every byte sent to the caller is fed
// here too, and painted into the local video surface inside the text window
// (columns 1-80, rows 1 to the last text row), so that the sysop's screen
// shows what the caller sees. Rows below the window belong to the status
// area and are never touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

 private:
  // (implementation state: escape, music and AVATAR states, parameters ...)
  VideoSurface& screen_;
  bool avatar_;
  bool mono_;
  int lastTextRow_;
  uint8_t attr_ = 7;
  int row_ = 1;
  int col_ = 1;
};

}  // namespace gw
