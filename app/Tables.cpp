#include "app/Tables.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/Text.h"
#include "platform/console/Cp437.h"

namespace gw {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr char kEsc = '\x1b';

}  // namespace

DoorSession noDropFileSession() {
  DoorSession s;
  s.callerName = "Unknown";
  s.callerLocation = "Nowhere";
  s.commPort = "0";
  s.graphicsMode = "1";
  s.minutesLeft = "180";
  return s;
}

ColourStrings fillColourStrings(std::string_view graphicsMode) {
  ColourStrings c;
  if (graphicsMode < std::string_view("1")) return c;
  auto sgr = [](const char* code) { return std::string(1, kEsc) + "[" + code + "m"; };
  c.reset = sgr("0");
  c.bold = sgr("1");
  c.red = sgr("31");
  c.green = sgr("32");
  c.yellow = sgr("33");
  c.blue = sgr("34");
  c.magenta = sgr("35");
  c.cyan = sgr("36");
  c.white = sgr("37");
  return c;
}

DoorMessageTable fillDoorMessages(const DoorSession& s, const ColourStrings& c) {
  const std::string crlf = kCrLf;
  using enum DoorMessage;
  DoorMessageTable m;
  m[kChatEntered] = c.reset + "\f" + crlf + crlf + c.bold + "Sysop Chat Mode Entered...";
  m[kChatEscHint] = "\xFE ESC to End Chat Mode" + crlf;
  m[kChatGreeting] = crlf + "Hello " + s.callerName + ", this is the Sysop." + crlf;
  m[kSysopTypingColour] = c.cyan;
  m[kCallerTypingColour] = c.magenta;
  m[kChatEnded] = c.green + crlf + crlf + "Sysop Chat Mode Ended.  Type the letter  R." + crlf;
  m[kInactivityWarning] = c.red + crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
  m[kInactivityHangUp] = c.red + crlf + "**** User inactivity timeout, Hanging Up..." + c.reset;
  m[kErrorPrefix] = "ERROR: ";
  m[kStopOrPauseHelp] = c.reset + "\f" + "Press S to Stop or P to Pause" + crlf;
  m[kPauseHelp] = c.reset + "\f" + "Press P to Pause" + crlf;
  m[kPauseKey] = "P";
  m[kStopKey] = "S";
  m[kHangingUp] = " Hanging Up...";
  m[kNoCarrier] = "No Carrier, Communication Lost.";
  m[kDataFileNotFound] = crlf + crlf + "Data file not found." + crlf;
  m[kReturningToBbs] = "  Returning to BBS...";
  m[kTimeExceededStatus] = "Exceeded  ";
  m[kTimeLimitExceeded] = c.red + crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
  m[kMorePrompt] = c.bold + c.green + "More " + c.yellow + "Y" + c.green + "/" + c.yellow + "N" + c.green + " ? ";
  m[kYesKey] = "Y";
  m[kNoKey] = "N";
  m[kMorePromptErase] = c.reset + std::string(12, '\b');
  m[kKeyHelpLine] = " ALT: H/Hangup  X/Xit to BBS  -/- time  +/+ time" + std::string(32, ' ');
  m[kClockPaused] = " Paused   ";
  m[kShellNotice] = crlf + c.red + "The Sysop has shelled to DOS...";
  m[kShellBanner] = c.reset + "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
  m[kShellReturned] = c.bold + c.green + crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[kLowTimeWarning] = c.red + crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
  m[kCallerName] = s.callerName;
  m[kCallerLocation] = s.callerLocation;
  m[kConnectSpeed] = s.connectSpeed;
  m[kCommPort] = s.commPort;
  m[kGraphicsMode] = s.graphicsMode;
  m[kMinutesLeft] = s.minutesLeft;
  m[kLocalModeLabel] = "Local Mode";
  m[kMinutesSuffix] = " min. ";
  return m;
}

DoorSettingTable fillDoorSettings() {
  using enum DoorSetting;
  DoorSettingTable s;
  s[kHangUpDtrTicks] = 55;
  s[kUnused2] = 15;
  s[kInactivitySeconds] = 120;
  s[kCarrierLostPauseTicks] = 18;
  s[kUnused5] = 72;
  s[kLastTextRow] = 23;
  s[kCarrierWatch] = 1;
  s[kStatusAttribute] = 1 * 16 + 11;  // light cyan on blue
  s[kClockRunning] = 1;
  s[kUnused10] = 0;
  s[kShellCursorRow] = 5;
  s[kExitKeys] = 1;
  s[kLowTimeSeconds] = 120;
  s[kTimeKeys] = 1;
  s[kChatOrShellHeld] = 0;
  s[kChatLock] = 1;  // the chat key does nothing
  s[kStatusLineShown] = 1;
  s[kConnectionColumn] = 42;
  s[kAvatarOnLocalScreen] = 1;
  s[kReleaseTimeSlices] = 1;
  return s;
}

std::string emulationLabel(std::string_view graphicsMode) {
  if (graphicsMode == "0") return "(ASCII)";
  if (graphicsMode == "1") return " (ANSI)";
  if (graphicsMode >= std::string_view("2")) return "  (AVT)";
  return "";
}

std::string multitaskerLabel(int code) {
  switch (code) {
    case 0: return " (DOS)";
    case 1: return " (WIN)";
    case 2: return "  (DV)";
    case 5: return "(OS/2)";
    default: return "";
  }
}

void writeLabel(std::string& entry, int column, std::string_view label) {
  if (column < 1) return;
  for (size_t i = 0; i < label.size(); ++i) {
    const size_t at = static_cast<size_t>(column - 1) + i;
    if (at >= entry.size()) break;
    entry[at] = label[i];
  }
}

std::string ProperCase(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) out[i] = properCaseAt(text[i], i == 0 ? ' ' : text[i - 1]);
  return out;
}

std::vector<std::string> inCodePage437(std::vector<std::string> lines) {
  std::string whole;
  for (const std::string& line : lines) whole.append(line).push_back('\n');
  if (!ReadsAsUtf8(whole)) return lines;
  // An editor's byte-order mark is no text.
  if (!lines.empty() && lines[0].starts_with("\xef\xbb\xbf")) lines[0].erase(0, 3);
  for (std::string& line : lines) line = Utf8ToCp437(line);
  return lines;
}

std::string NumberText(int64_t n) { return std::to_string(n); }

double leadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
  }
  if (!digits) return 0;
  double value = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range) {
    // Beyond a double: as large as it gets when a digit before the point is
    // not 0, otherwise as small, so that a huge number never reads as 0.
    const bool large = number.find_first_of("123456789") < number.find('.');
    value = large ? HUGE_VAL : 0.0;
    if (number[0] == '-') value = -value;
  }
  return value;
}

}  // namespace gw
