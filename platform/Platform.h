// The whole platform as the door and the main program see it: one small set
// of interfaces, bound to the host in main and to a fake in the tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Keyboard.h"
#include "platform/Process.h"
#include "platform/SerialDriver.h"
#include "platform/Ticks.h"
#include "platform/VideoSurface.h"
#include "platform/files/FileServices.h"

namespace gw {

// The local console: the keyboard and the screen surface, and the moments at
// which the host shows the surface to the sysop.
class LocalConsole : public LocalKeyboard {
 public:
  virtual VideoSurface& Screen() = 0;
  // Bring the sysop's terminal up to date with the surface. Called at key
  // checks, waits and pauses and at the end; never per piece of output.
  virtual void Refresh() = 0;
  // The same, where the host may put the drawing off for a moment (at most
  // a frame, and never past its next idle wait or the end): the door's
  // flushes at key checks, which fast output reaches many times a frame.
  virtual void RefreshSoon() { Refresh(); }
  // Text written through DOS before the framework owns the screen (the
  // usage and drop-file error screens): to the terminal as it stands, in
  // lines; a leading clear-screen is kept, every other byte shows as its
  // code page 437 glyph (outside text such as a path is never a control).
  virtual void WritePlain(std::string_view text) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual TickSource& Clock() = 0;
  virtual LocalConsole& Console() = 0;
  virtual SerialDriver& Serial() = 0;
  virtual ProcessServices& Process() = 0;
  // The DOS files of the main program (drop file, configuration, list, log).
  virtual const FileServices& Files() = 0;
  // One line for the sysop's call log (a change to the list), in code page
  // 437. Nothing when the sysop keeps no log; a log that cannot be written
  // never fails the door.
  virtual void NoteInCallLog(std::string_view line) = 0;
  // The tick count at which the framework next has something due, for the
  // next idle wait only. A tick the counter has just passed is due at once.
  virtual void NextDue(uint32_t tick) = 0;
  // Sleep until a local key or a byte from the caller may have arrived, the
  // line may have dropped, a signal came, or the tick count told by NextDue
  // is reached (without it, the next tick). Costs no processor time while
  // idle.
  virtual void Idle() = 0;
};

}  // namespace gw
