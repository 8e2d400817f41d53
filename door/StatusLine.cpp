// The status area below the caller's text window, written straight into the
// local screen (never through the emulator, never to the caller), and the
// sysop's ALT keys.
#include <algorithm>

#include "door/Door.h"

namespace gw {

void Door::WriteStatus(int row, int col, std::string_view text) {
  const auto colour = static_cast<uint8_t>(Setting(DoorSetting::kStatusAttribute));
  platform_.Console().Screen().WriteDirect(row, col, text, colour);
}

void Door::DrawStatusLine() {
  if (Setting(DoorSetting::kStatusLineShown) == 0) return;
  const std::string blanks(80, ' ');
  const int16_t lastTextRow = Setting(DoorSetting::kLastTextRow);
  for (int row = std::max(lastTextRow + 1, 1); row <= 25; ++row) WriteStatus(row, 1, blanks);
  WriteStatus(25, 2, messages_[DoorMessage::kCallerName]);
  WriteStatus(25, Setting(DoorSetting::kConnectionColumn),
              messages_[localMode_ ? DoorMessage::kLocalModeLabel : DoorMessage::kConnectSpeed]);
  if (lastTextRow < 24) WriteStatus(lastTextRow + 1, 1, messages_[DoorMessage::kKeyHelpLine]);
  UpdateClock();
}

void Door::StatusMessage(std::string_view text) {
  WriteStatus(25, 1, std::string(80, ' '));
  const int col = (80 - static_cast<int>(text.size())) / 2;
  WriteStatus(25, std::max(col, 1), text);
  platform_.Console().Refresh();
}

void Door::PollHotKeys() {
  const bool lost = Setting(DoorSetting::kCarrierWatch) == 1 && LinkCarrierLost();

  LocalConsole& console = platform_.Console();
  if (console.AltHeld() && console.KeyAvailable()) {
    const BiosKey key = console.TakeKey();
    const bool exitKeys = Setting(DoorSetting::kExitKeys) == 1;
    const bool timeKeys =
        Setting(DoorSetting::kTimeKeys) == 1 && Setting(DoorSetting::kClockRunning) != 0;
    switch (key.scan) {
      case scan::kAltH:  // hang up
        HangUp();
        DoorShutdown(Ending::kSysopHangUp);
      case scan::kAltX:  // back to the BBS
      case scan::kAltR:
        if (exitKeys) DoorShutdown(Ending::kSysopExit);
        break;
      case scan::kAltJ:
        DosShell();
        break;
      case scan::kAltC:
        if (Setting(DoorSetting::kChatLock) == 0) SysopChat();
        break;
      case scan::kAltMinus:  // one minute less
        if (timeKeys) timeLimit_ -= 60;
        break;
      case scan::kAltEquals:  // one minute more
        if (timeKeys) {
          timeLimit_ += 60;
          // The caller hears the low-time warning again once the time left
          // falls below the threshold anew.
          if (TimeLeft() >= Setting(DoorSetting::kLowTimeSeconds)) warningGiven_ = false;
        }
        break;
      default:
        break;
    }
  }

  if (lost) CarrierLost();
}

}  // namespace gw
