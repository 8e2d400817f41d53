// The sysop's two ways of taking over a call for a while: a chat with the
// caller, and a shell on the BBS machine.
#include <utility>

#include "door/Door.h"
#include "platform/Dos.h"

namespace gw {

namespace {
constexpr size_t kChatWidth = 80;
enum class Typist { kNone, kSysop, kCaller };
}  // namespace

void Door::BackFromSysop() {
  settings_[DoorSetting::kChatOrShellHeld] = 1;
  // The caller should not be timed out for the time the sysop was away.
  if (activeWait_ != nullptr) activeWait_->start = Now();
}

void Door::DosShell() {
  PrintLine("\r\n" + messages_[DoorMessage::kShellNotice]);
  VideoSurface& screen = platform_.Console().Screen();
  screen.Clear(7);
  // The emulator's cursor is kept; only the hardware cursor moves, so the
  // return message lands where the caller's text stood.
  emulator_->EmulateText("\r\n" + messages_[DoorMessage::kShellBanner]);
  screen.SetCursor(Setting(DoorSetting::kShellCursorRow), 1);
  Flush();
  try {
    platform_.Process().RunShell();
  } catch (DosError& e) {
    e.inFramework = true;
    throw;
  }
  BackFromSysop();
  DrawStatusLine();
  PrintLine("\r\n" + messages_[DoorMessage::kShellReturned] + "\r\n");
}

void Door::SysopChat() {
  // The interrupted wait's rules are not checked while the chat runs.
  WaitState* const interrupted = std::exchange(activeWait_, nullptr);
  StopClock();
  settings_[DoorSetting::kChatLock] = 1;
  PrintLine(messages_[DoorMessage::kChatEntered]);
  emulator_->EmulateText(messages_[DoorMessage::kChatEscHint]);
  PrintLine(messages_[DoorMessage::kChatGreeting]);
  PurgeInput();

  LocalConsole& console = platform_.Console();
  std::string line;
  Typist last = Typist::kNone;
  for (;;) {
    PollHotKeys();
    UpdateClock();  // the time limit stays in force during a chat
    std::string callerKey;
    if (LinkCharReady()) callerKey = std::string(1, static_cast<char>(LinkReadChar()));
    std::string sysopKey;
    if (!console.AltHeld() && console.KeyAvailable()) sysopKey = KeyText(console.TakeKey());

    std::string key;
    bool fromSysop = false;
    if (!sysopKey.empty()) {
      key = sysopKey;
      fromSysop = true;
      if (last != Typist::kSysop) {
        PrintText(messages_[DoorMessage::kSysopTypingColour]);
        last = Typist::kSysop;
      }
    } else if (!callerKey.empty()) {
      key = callerKey;
      if (last != Typist::kCaller) {
        PrintText(messages_[DoorMessage::kCallerTypingColour]);
        last = Typist::kCaller;
      }
    } else {
      ReleaseTimeSlice();
      continue;
    }

    if (key.size() == 2) continue;
    const char c = key[0];
    if (c == '\r') {
      BlankLines(1);
      line.clear();
    } else if (c == '\b' || c == '\x7f') {  // DEL: most terminals' Backspace
      if (!line.empty()) {
        line.pop_back();
        EraseBack(1);
      }
    } else if (c == '\x1b') {
      if (fromSysop) break;
    } else {
      line += c;
      if (line.size() < kChatWidth) {
        PrintText(std::string_view(&c, 1));
      } else {
        const size_t blank = line.rfind(' ');
        if (blank != std::string::npos) {
          const int p = static_cast<int>(blank) + 1;
          EraseBack(79 - p);
          BlankLines(1);
          line.erase(0, blank + 1);
          PrintText(line);
        } else {
          line.clear();
          PrintText(std::string_view(&c, 1));
        }
      }
    }
  }

  PrintLine(messages_[DoorMessage::kChatEnded]);
  settings_[DoorSetting::kChatLock] = 0;
  ResumeClock();
  activeWait_ = interrupted;
  BackFromSysop();
}

}  // namespace gw
