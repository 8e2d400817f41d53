// The door framework: one state object for the whole run, created before
// DoorInit and handed to the main program by reference. It reaches the
// caller over the serial link, mirrors every byte on the local screen,
// keeps the session clock and the inactivity timer, watches the carrier and
// obeys the sysop's ALT keys.
//
//   start and end   DoorInit, DoorShutdown, ParseNumber, DetectMultitasker,
//                   ReleaseTimeSlice, DetectVideoAdapter        (DoorInit.cpp)
//   serial link     LinkOpen .. LinkClose                       (SerialLink.cpp)
//   output          PrintText, PrintRaw, PrintLine, BlankLines, EraseBack,
//                   RingBell, ClearScreen, CentreText, ColourCode,
//                   SetColour                                   (OutputPath.cpp)
//   input           KeyWaiting, ReadKey, GetKey, PromptChoice, InputLine,
//                   PurgeInput, PurgeOutput                     (Input.cpp)
//   clock           StartClock, UpdateClock, WaitForKey, StopClock,
//                   ResumeClock, TimeLimitExceeded, TickPause   (SessionClock.cpp)
//   status, keys    DrawStatusLine, StatusMessage, PollHotKeys  (StatusLine.cpp)
//   chat and shell  SysopChat, DosShell                         (ChatShell.cpp)
//   endings         HangUp, CarrierLost                         (Endings.cpp)
//
// Output is gathered: what goes to the caller is sent, and the local screen
// drawn, at the next key check, wait, pause or ending (Flush).
//
// Operations marked [[noreturn]] end the program by throwing ProgramExit,
// which unwinds to main. Failures of the platform arrive as DosError.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/Emulator.h"
#include "platform/Dos.h"
#include "platform/Platform.h"

namespace gw {

// The tables the main program hands over; index 0 is unused so that the
// entries keep their numbers (messages 1-37, settings 1-20).
using DoorMessageTable = std::array<std::string, 38>;
using DoorSettingTable = std::array<int16_t, 21>;

// How the caller is reached.
inline constexpr int kLinkLocal = -1;
inline constexpr int kLinkFossil = 0;
inline constexpr int kLinkUart = 1;

class Door {
 public:
  explicit Door(Platform& platform) : platform_(platform) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // --- start and end ---
  void DoorInit(const DoorMessageTable& messages, const DoorSettingTable& settings, int& linkMode,
                int& flowCode, int& irq);
  // `why` travels with the ProgramExit; the bytes and screens do not depend on it.
  [[noreturn]] void DoorShutdown(Ending why = Ending::kNormal);
  static int32_t ParseNumber(std::string_view text);
  int DetectMultitasker();
  void ReleaseTimeSlice();
  int DetectVideoAdapter();

  // --- serial link ---
  void LinkOpen(int port, int& irq, int dataBits, int parity, int stopBits, int32_t speed,
                int flowCode, bool useFossil);
  void LinkSetCarrierWatch(int mode);
  void LinkSend(std::string_view text);
  bool LinkCharReady();
  uint8_t LinkReadChar();
  bool LinkCarrierLost();
  void LinkSetDtr(bool on);
  void LinkFlushInput();
  void LinkClose();

  // --- output ---
  void PrintText(std::string_view text);
  void PrintRaw(std::string_view text);
  void PrintLine(std::string_view text);
  void BlankLines(int count);
  void EraseBack(int count);
  void RingBell();
  void ClearScreen();
  std::string CentreText(std::string_view text);
  std::string ColourCode(int fg, int bg);
  void SetColour(int fg, int bg);
  // Send what is gathered for the caller and draw the local screen; before
  // anything that leaves the door (the replacement by another program).
  void Flush();

  // --- input ---
  int KeyWaiting();
  std::string ReadKey();
  std::string GetKey();
  std::string PromptChoice(std::string_view prompt, std::string_view keys);
  std::string InputLine(std::string_view prompt, int fg, int bg, int maxLength);
  void PurgeInput();
  void PurgeOutput();

  // --- session clock ---
  void StartClock();
  void UpdateClock();
  void WaitForKey();
  void StopClock();
  void ResumeClock();
  [[noreturn]] void TimeLimitExceeded();
  // A plain wait for `ticks` changes of the tick counter; nothing is polled.
  void TickPause(int ticks);

  // --- status area and hot keys ---
  void DrawStatusLine();
  void StatusMessage(std::string_view text);
  void PollHotKeys();

  // --- chat and shell ---
  void SysopChat();
  void DosShell();

  // --- endings ---
  void HangUp();
  [[noreturn]] void CarrierLost();

  // --- state the main program and the tests look at ---
  Emulator& LocalScreen() { return *emulator_; }
  const DoorMessageTable& Messages() const { return messages_; }
  const DoorSettingTable& Settings() const { return settings_; }
  int LinkMode() const { return linkMode_; }
  bool LocalMode() const { return localMode_; }
  int Emulation() const { return emulation_; }
  int32_t TimeLeft();  // clock seconds

 private:
  int16_t Setting(int n) const { return settings_[n]; }
  int32_t Now();                          // clock seconds since midnight
  static int32_t Since(int32_t now, int32_t earlier);  // with the midnight correction
  void WriteStatus(int row, int col, std::string_view text);
  void FlushLink();
  uint32_t DueTick();  // when the next thing of the session is due

  Platform& platform_;
  DoorMessageTable messages_{};
  DoorSettingTable settings_{};
  std::optional<Emulator> emulator_;

  int port_ = 0;
  int linkMode_ = kLinkLocal;
  bool localMode_ = true;
  bool linkOpen_ = false;
  std::string pending_;  // for the caller, not sent yet
  int carrierWatch_ = 0;
  int32_t emulation_ = 0;
  bool monoFlag_ = false;
  int videoAdapter_ = -1;  // remembered after the first detection

  // Session clock, in clock seconds.
  int32_t timeLimit_ = 0;
  int32_t sessionStart_ = 0;
  bool warningGiven_ = false;
  int32_t minutesNoted_ = 0;
  // The wait start of the WaitForKey in progress (null outside a wait); a
  // chat or a shell restarts it.
  int32_t* activeWaitStart_ = nullptr;
};

}  // namespace gw
