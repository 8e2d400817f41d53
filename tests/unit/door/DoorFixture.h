// A door on the fake platform with the tables the main program gives it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "door/Door.h"
#include "fake/FakePlatform.h"

namespace gw::test {

inline DoorMessageTable StandardMessages(bool ansi, const std::string& name = "John Smith",
                                         const std::string& speed = "2400 Baud",
                                         const std::string& port = "0",
                                         const std::string& graphics = "1",
                                         const std::string& minutes = "60") {
  auto c = [ansi](const char* code) { return ansi ? std::string(code) : std::string(); };
  const std::string reset = c("\x1b[0m"), bold = c("\x1b[1m"), red = c("\x1b[31m"),
                    green = c("\x1b[32m"), cyan = c("\x1b[36m"), magenta = c("\x1b[35m");
  using enum DoorMessage;
  DoorMessageTable m;
  m[kChatEntered] = reset + "\f\r\n\r\n" + bold + "Sysop Chat Mode Entered...";
  m[kChatEscHint] = "\xFE ESC to End Chat Mode\r\n";
  m[kChatGreeting] = "\r\nHello " + name + ", this is the Sysop.\r\n";
  m[kSysopTypingColour] = cyan;
  m[kCallerTypingColour] = magenta;
  m[kChatEnded] = green + "\r\n\r\nSysop Chat Mode Ended.  Type the letter  R.\r\n";
  m[kInactivityWarning] = red + "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.";
  m[kInactivityHangUp] = red + "\r\n**** User inactivity timeout, Hanging Up..." + reset;
  m[kHangingUp] = " Hanging Up...";
  m[kNoCarrier] = "No Carrier, Communication Lost.";
  m[kReturningToBbs] = "  Returning to BBS...";
  m[kTimeExceededStatus] = "Exceeded  ";
  m[kTimeLimitExceeded] = red + "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
  m[kKeyHelpLine] = " ALT: H/Hangup  X/Xit to BBS  -/- time  +/+ time" + std::string(32, ' ');
  m[kKeyHelpLine].replace(65, 7, " (ANSI)");
  m[kKeyHelpLine].replace(73, 6, " (DOS)");
  m[kClockPaused] = " Paused   ";
  m[kShellNotice] = "\r\n" + red + "The Sysop has shelled to DOS...";
  m[kShellBanner] = reset + "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door";
  m[kShellReturned] = bold + green + "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!";
  m[kLowTimeWarning] = red + "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";
  m[kCallerName] = name;
  m[kConnectSpeed] = speed;
  m[kCommPort] = port;
  m[kGraphicsMode] = graphics;
  m[kMinutesLeft] = minutes;
  m[kLocalModeLabel] = "Local Mode";
  m[kMinutesSuffix] = " min. ";
  return m;
}

inline DoorSettingTable StandardSettings() {
  using enum DoorSetting;
  DoorSettingTable s;
  s[kHangUpDtrTicks] = 55;
  s[kUnused2] = 15;
  s[kInactivitySeconds] = 120;
  s[kCarrierLostPauseTicks] = 18;
  s[kUnused5] = 72;
  s[kLastTextRow] = 23;
  s[kCarrierWatch] = 1;
  s[kStatusAttribute] = 27;
  s[kClockRunning] = 1;
  s[kUnused10] = 0;
  s[kShellCursorRow] = 5;
  s[kExitKeys] = 1;
  s[kLowTimeSeconds] = 120;
  s[kTimeKeys] = 1;
  s[kChatOrShellHeld] = 0;
  s[kChatLock] = 1;
  s[kStatusLineShown] = 1;
  s[kConnectionColumn] = 42;
  s[kAvatarOnLocalScreen] = 1;
  s[kReleaseTimeSlices] = 1;
  return s;
}

// A door on a platform of its own, for a test that needs one beside the
// fixture's or a fresh one per case: set the platform up, then Start it.
struct OwnDoor {
  fake::FakePlatform p;
  Door door{p};
  int linkMode = 0, flow = 2, irq = 0;

  // Starts the door from the standard tables, or from the ones given with
  // the test's changes; the caller's bytes so far are dropped when `quiet`.
  void Start(const DoorMessageTable& messages = StandardMessages(true),
             const DoorSettingTable& settings = StandardSettings(), bool quiet = false) {
    door.DoorInit(messages, settings, linkMode, flow, irq);
    if (quiet) p.serial.sent.clear();
  }
};

class DoorTest : public ::testing::Test {
 protected:
  fake::FakePlatform p;
  Door door{p};
  DoorMessageTable messages = StandardMessages(true);
  DoorSettingTable settings = StandardSettings();
  int linkMode = 0, flow = 2, irq = 0;

  // Starts the door; `port` "0" is a local session.
  void Start(const std::string& port = "0", const std::string& graphics = "1",
             const std::string& minutes = "60") {
    messages[DoorMessage::kCommPort] = port;
    messages[DoorMessage::kGraphicsMode] = graphics;
    messages[DoorMessage::kMinutesLeft] = minutes;
    door.DoorInit(messages, settings, linkMode, flow, irq);
    p.serial.sent.clear();
  }

  // Runs `body` until the door ends; the return code, or nullopt when the
  // body returned without ending the program.
  std::optional<int> RunToExit(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProgramExit& e) {
      return e.code;
    }
    return std::nullopt;
  }

  // Ticks in clock seconds.
  static constexpr uint64_t Seconds(uint64_t s) { return s * 18; }
};

}  // namespace gw::test
