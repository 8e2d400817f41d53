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
// drawn, at the next key check, wait, pause or ending (Flush); a prompt's
// pieces go out together after its last.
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

// The entries of the message table the main program hands over, by their
// numbers. Entries marked "unread" are filled all the same.
enum class DoorMessage : uint8_t {
  kChatEntered = 1,          // to both screens when a chat opens
  kChatEscHint = 2,          // to the local screen only, after it
  kChatGreeting = 3,         // "Hello <name>, this is the Sysop."
  kSysopTypingColour = 4,    // before the sysop's keys when the typist changes
  kCallerTypingColour = 5,   // before the caller's keys when the typist changes
  kChatEnded = 6,
  kInactivityWarning = 7,    // 30 seconds before the inactivity hang-up
  kInactivityHangUp = 8,
  kErrorPrefix = 9,          // unread
  kStopOrPauseHelp = 10,     // unread
  kPauseHelp = 11,           // unread
  kPauseKey = 12,            // unread
  kStopKey = 13,             // unread
  kHangingUp = 14,           // status-line message of a hang-up
  kNoCarrier = 15,           // status-line message of a lost carrier
  kDataFileNotFound = 16,    // unread
  kReturningToBbs = 17,      // status-line message of the shut-down with a link
  kTimeExceededStatus = 18,  // into the status area when the time is up
  kTimeLimitExceeded = 19,   // to the caller when the time is up
  kMorePrompt = 20,          // unread
  kYesKey = 21,              // unread
  kNoKey = 22,               // unread
  kMorePromptErase = 23,     // unread
  kKeyHelpLine = 24,         // the status area's upper row, with the two labels
  kClockPaused = 25,         // the time field while the clock is stopped
  kShellNotice = 26,         // to both screens before the sysop's shell
  kShellBanner = 27,         // to the local screen only, before the shell
  kShellReturned = 28,       // after the shell
  kLowTimeWarning = 29,
  kCallerName = 30,          // entries 30-35: the drop file's session
  kCallerLocation = 31,      // unread
  kConnectSpeed = 32,        // the connection on the status line; " (Fossil)" appended
  kCommPort = 33,            // "0": a local session
  kGraphicsMode = 34,        // the emulation level
  kMinutesLeft = 35,         // the time limit
  kLocalModeLabel = 36,      // the connection on the status line of a local session
  kMinutesSuffix = 37,       // after the minutes in the time field
};

// The entries of the settings table, by their numbers. Switches are 1 for on.
enum class DoorSetting : uint8_t {
  kHangUpDtrTicks = 1,          // DTR held low for a hang-up
  kUnused2 = 2,                 // unread
  kInactivitySeconds = 3,       // the inactivity timeout
  kCarrierLostPauseTicks = 4,   // after the lost-carrier message
  kUnused5 = 5,                 // unread
  kLastTextRow = 6,             // of the caller's text window; the status area below
  kCarrierWatch = 7,            // a lost carrier ends the session
  kStatusAttribute = 8,         // colour of the status area
  kClockRunning = 9,            // 0 while the session clock is stopped
  kUnused10 = 10,               // unread
  kShellCursorRow = 11,         // the local cursor's row during the sysop's shell
  kExitKeys = 12,               // the sysop's keys for leaving to the BBS work
  kLowTimeSeconds = 13,         // low-time warning below this many seconds left; 0: never
  kTimeKeys = 14,               // the sysop's keys that take or give a minute work
  kChatOrShellHeld = 15,        // set after a chat or a shell; unread
  kChatLock = 16,               // the chat key opens a chat only while 0; 1 during one
  kStatusLineShown = 17,
  kConnectionColumn = 18,       // of the connection on the status line
  kAvatarOnLocalScreen = 19,    // AVATAR commands interpreted on the local screen
  kReleaseTimeSlices = 20,      // give up time slices while waiting for a key
};

// A table read by entry name; the entries keep their numbers, index 0 is
// unused. Iteration visits the entries from the first to the last.
template <typename Entry, typename Value, size_t kLast>
class NumberedTable {
 public:
  Value& operator[](Entry e) { return byNumber_[static_cast<size_t>(e)]; }
  const Value& operator[](Entry e) const { return byNumber_[static_cast<size_t>(e)]; }
  auto begin() const { return byNumber_.begin() + 1; }
  auto end() const { return byNumber_.end(); }

 private:
  std::array<Value, kLast + 1> byNumber_{};
};

// The tables the main program hands over: messages 1-37, settings 1-20.
using DoorMessageTable = NumberedTable<DoorMessage, std::string, 37>;
using DoorSettingTable = NumberedTable<DoorSetting, int16_t, 20>;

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
  // The same into `centred`, whose room is kept from call to call.
  void CentreText(std::string_view text, std::string& centred);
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
  int16_t Setting(DoorSetting s) const { return settings_[s]; }
  // KeyWaiting without sending what is gathered.
  int KeyCheck();
  // A local key as a key text: its character, or NUL and its scan code.
  static std::string KeyText(const BiosKey& key);
  // After a chat or a shell: noted in the settings, and the interrupted
  // WaitForKey starts its inactivity count again.
  void BackFromSysop();
  int32_t Now();                          // clock seconds since midnight
  static int32_t Since(int32_t now, int32_t earlier);  // with the midnight correction
  void WriteStatus(int row, int col, std::string_view text);
  void FlushLink();

  // The timed rules of the session (SessionClock.cpp), each with when it is
  // due and what it does: UpdateClock acts on those of the call, WaitForKey
  // on those of a wait too, and DueTick sleeps until the first.
  struct ClockReading {
    int32_t left;  // clock seconds left in the call
    int32_t idle;  // clock seconds without a key in the wait in progress
  };
  enum class RuleScope : uint8_t { kCall, kWait };
  struct TimedRule {
    RuleScope scope;
    // Clock seconds from the reading until the rule acts; 0 or less: now,
    // INT64_MAX: not while things stay as they are.
    int64_t (*dueIn)(const Door&, const ClockReading&);
    void (*act)(Door&);
  };
  static const TimedRule kTimedRules[];
  ClockReading ReadClock(int32_t now) const;
  void ActOnDueRules(RuleScope scope, const ClockReading& reading);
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
  std::string line_;       // PrintLine's text and line end
  std::string timeField_;  // the status line's time field, as UpdateClock writes it
  int32_t timeFieldMinutes_ = -1;  // the minutes it was built for
  int carrierWatch_ = 0;
  int32_t emulation_ = 0;
  bool monoFlag_ = false;
  int videoAdapter_ = -1;  // remembered after the first detection

  // Session clock, in clock seconds.
  int32_t timeLimit_ = 0;
  int32_t sessionStart_ = 0;
  bool warningGiven_ = false;
  int32_t minutesNoted_ = 0;
  // The WaitForKey in progress (null outside a wait); a chat or a shell
  // restarts its start.
  struct WaitState {
    int32_t start;  // clock seconds
    bool warned;    // the inactivity warning given
  };
  WaitState* activeWait_ = nullptr;
};

}  // namespace gw
