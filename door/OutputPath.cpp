// The output path: every byte goes to the caller first, then through the
// local emulator, so that the sysop's screen mirrors the caller's. Both are
// gathered and shown at once by Flush.
#include "door/Door.h"
#include "platform/VideoSurface.h"

namespace gw {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEraseSeq = "\b \b";
constexpr std::string_view kBright = "\x1b[1m";
constexpr std::string_view kReset = "\x1b[0m";
// Erasing does not move the cursor on the VT100 family, so the clear homes it.
constexpr std::string_view kAnsiClear = "\x1b[0m\x1b[2J\x1b[H";

// `layer` '3' for the foreground, '4' for the background.
std::string AnsiColour(char layer, int colour) {
  return std::string("\x1b[") + layer + static_cast<char>('0' + kAnsiPcColour[colour & 7]) + 'm';
}
}  // namespace

void Door::PrintText(std::string_view text) {
  PrintRaw(text);
  UpdateClock();
}

void Door::PrintRaw(std::string_view text) {
  LinkSend(text);
  emulator_->EmulateText(text);
}

void Door::Flush() {
  FlushLink();
  platform_.Console().RefreshSoon();
}

void Door::PrintLine(std::string_view text) {
  // One buffer for every line: the text and its end go through as one
  // piece, as they always did. A print the clock makes from inside (a
  // warning) comes after this line is through, so it may take the buffer.
  line_.assign(text);
  line_ += kLineEnd;
  PrintText(line_);
}

void Door::BlankLines(int count) {
  for (int i = 0; i < count; ++i) PrintText(kLineEnd);
}

void Door::EraseBack(int count) {
  for (int i = 0; i < count; ++i) PrintText(kEraseSeq);
}

void Door::RingBell() { LinkSend("\a"); }

void Door::ClearScreen() {
  PrintText(emulation_ == 1 ? kAnsiClear : std::string_view("\f"));
  UpdateClock();
  DrawStatusLine();
}

std::string Door::CentreText(std::string_view text) {
  std::string centred;
  CentreText(text, centred);
  return centred;
}

void Door::CentreText(std::string_view text, std::string& centred) {
  const int length = static_cast<int>(text.size());
  // No column is left to centre in: the text goes out as it is.
  if (length >= 79) {
    centred.assign(text);
    return;
  }
  const int s = (80 - length) / 2;
  // The lead-in is at most s + 1 bytes; built in place, the text after it.
  char lead[48];
  size_t n = 0;
  if (emulation_ >= 2) {
    lead[n++] = '\x16';
    lead[n++] = '\x08';
    lead[n++] = static_cast<char>(emulator_->CursorRow());
    lead[n++] = static_cast<char>(s);
  } else if (emulation_ == 1) {
    // ESC [ n C: s - 1 is at most 39, so two digits at most.
    lead[n++] = '\x1b';
    lead[n++] = '[';
    if (s - 1 >= 10) lead[n++] = static_cast<char>('0' + (s - 1) / 10);
    lead[n++] = static_cast<char>('0' + (s - 1) % 10);
    lead[n++] = 'C';
  } else {
    lead[n++] = '\r';
    for (int i = 0; i < s; ++i) lead[n++] = ' ';
  }
  centred.assign(lead, n);
  centred.append(text);
}

std::string Door::ColourCode(int fg, int bg) {
  const int a = emulator_->Attribute();
  std::string code;
  if (emulation_ >= 2) {
    const int n = (bg * 16 + fg) & 255;
    if (n != a) code = {'\x16', '\x01', static_cast<char>(n)};
  } else if (emulation_ == 1) {
    const int cf = a % 16;
    bool reset = false;
    if (fg != cf) {
      if (cf <= 7 && fg >= 8) code += kBright;
      if (cf >= 8 && fg <= 7) {
        code += kReset;
        reset = true;
      }
      code += AnsiColour('3', fg);
    }
    const int inForce = reset ? 0 : a / 16;
    if (bg != inForce) code += AnsiColour('4', bg);
  }
  return code;
}

void Door::SetColour(int fg, int bg) { PrintText(ColourCode(fg, bg)); }

}  // namespace gw
