#include "app/Tables.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/Text.h"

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
  DoorMessageTable m{};
  m[1] = c.reset + "\f" + crlf + crlf + c.bold + "Sysop Chat Mode Entered...";
  m[2] = "\xFE ESC to End Chat Mode" + crlf;
  m[3] = crlf + "Hello " + s.callerName + ", this is the Sysop." + crlf;
  m[4] = c.cyan;
  m[5] = c.magenta;
  m[6] = c.green + crlf + crlf + "Sysop Chat Mode Ended.  Type the letter  R." + crlf;
  m[7] = c.red + crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
  m[8] = c.red + crlf + "**** User inactivity timeout, Hanging Up..." + c.reset;
  m[9] = "ERROR: ";
  m[10] = c.reset + "\f" + "Press S to Stop or P to Pause" + crlf;
  m[11] = c.reset + "\f" + "Press P to Pause" + crlf;
  m[12] = "P";
  m[13] = "S";
  m[14] = " Hanging Up...";
  m[15] = "No Carrier, Communication Lost.";
  m[16] = crlf + crlf + "Data file not found." + crlf;
  m[17] = "  Returning to BBS...";
  m[18] = "Exceeded  ";
  m[19] = c.red + crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
  m[20] = c.bold + c.green + "More " + c.yellow + "Y" + c.green + "/" + c.yellow + "N" + c.green + " ? ";
  m[21] = "Y";
  m[22] = "N";
  m[23] = c.reset + std::string(12, '\b');
  m[24] = " ALT: H/Hangup  X/Xit to BBS  -/- time  +/+ time" + std::string(32, ' ');
  m[25] = " Paused   ";
  m[26] = crlf + c.red + "The Sysop has shelled to DOS...";
  m[27] = c.reset + "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
  m[28] = c.bold + c.green + crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[29] = c.red + crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
  m[30] = s.callerName;
  m[31] = s.callerLocation;
  m[32] = s.connectSpeed;
  m[33] = s.commPort;
  m[34] = s.graphicsMode;
  m[35] = s.minutesLeft;
  m[36] = "Local Mode";
  m[37] = " min. ";
  return m;
}

DoorSettingTable fillDoorSettings() {
  return DoorSettingTable{0, 55, 15, 120, 18, 72, 23, 1, 27, 1, 0, 5, 1, 120, 1, 0, 1, 1, 42, 1, 1};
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
  for (char& ch : out) ch = AsciiLower(ch);
  if (!out.empty()) out[0] = AsciiUpper(out[0]);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    const char c = out[i];
    if (c == '\'' || c == ' ' || c == '-' || c == '.') out[i + 1] = AsciiUpper(out[i + 1]);
  }
  return out;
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
