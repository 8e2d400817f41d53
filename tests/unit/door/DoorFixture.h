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
  DoorMessageTable m{};
  m[1] = reset + "\f\r\n\r\n" + bold + "Sysop Chat Mode Entered...";
  m[2] = "\xFE ESC to End Chat Mode\r\n";
  m[3] = "\r\nHello " + name + ", this is the Sysop.\r\n";
  m[4] = cyan;
  m[5] = magenta;
  m[6] = green + "\r\n\r\nSysop Chat Mode Ended.  Type the letter  R.\r\n";
  m[7] = red + "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.";
  m[8] = red + "\r\n**** User inactivity timeout, Hanging Up..." + reset;
  m[14] = " Hanging Up...";
  m[15] = "No Carrier, Communication Lost.";
  m[17] = "  Returning to BBS...";
  m[18] = "Exceeded  ";
  m[19] = red + "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
  m[24] = " ALT: H/Hangup  X/Xit to BBS  -/- time  +/+ time" + std::string(32, ' ');
  m[24].replace(65, 7, " (ANSI)");
  m[24].replace(73, 6, " (DOS)");
  m[25] = " Paused   ";
  m[26] = "\r\n" + red + "The Sysop has shelled to DOS...";
  m[27] = reset + "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door";
  m[28] = bold + green + "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!";
  m[29] = red + "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";
  m[30] = name;
  m[32] = speed;
  m[33] = port;
  m[34] = graphics;
  m[35] = minutes;
  m[36] = "Local Mode";
  m[37] = " min. ";
  return m;
}

inline DoorSettingTable StandardSettings() {
  return {0, 55, 15, 120, 18, 72, 23, 1, 27, 1, 0, 5, 1, 120, 1, 0, 1, 1, 42, 1, 1};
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
    messages[33] = port;
    messages[34] = graphics;
    messages[35] = minutes;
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
