// Keys from the local keyboard and from the caller. Local keys come first;
// every wait runs the session supervision (clock, inactivity, hot keys,
// carrier).
#include <cstdlib>

#include "door/Door.h"
#include "platform/Text.h"

namespace gw {

namespace {
constexpr size_t kPromptPiece = 12;
constexpr char kDel = '\x7f';
}  // namespace

int Door::KeyWaiting() {
  Flush();
  return KeyCheck();
}

int Door::KeyCheck() {
  PollHotKeys();
  const bool linkReady = LinkCharReady();
  if (platform_.Console().KeyAvailable()) return 1;
  return linkReady ? 1 : 0;
}

std::string Door::KeyText(const BiosKey& key) {
  if (key.ch != 0) return std::string(1, static_cast<char>(key.ch));
  return std::string{'\0', static_cast<char>(key.scan)};
}

std::string Door::ReadKey() {
  UpdateClock();
  Flush();
  LocalConsole& console = platform_.Console();
  if (console.KeyAvailable()) return KeyText(console.TakeKey());
  if (LinkCharReady()) return std::string(1, static_cast<char>(LinkReadChar()));
  return {};
}

std::string Door::GetKey() {
  UpdateClock();
  std::string key;
  do {
    WaitForKey();
    key = ReadKey();
  } while (key.empty());
  return key;
}

std::string Door::PromptChoice(std::string_view prompt, std::string_view keys) {
  const std::string allowed = AsciiUpper(keys);
  UpdateClock();
  for (size_t at = 0; at < prompt.size(); at += kPromptPiece) {
    PrintText(prompt.substr(at, kPromptPiece));
    // The pieces go out together after the last (a piece may end inside an
    // escape sequence); a hot key that takes over sends what is there first.
    if (at + kPromptPiece < prompt.size())
      KeyCheck();
    else
      KeyWaiting();
  }
  if (allowed.empty()) return allowed;
  for (;;) {
    WaitForKey();
    if (KeyWaiting() == 0) continue;
    const std::string key = AsciiUpper(GetKey());
    if (key.size() == 1 && key[0] != '\0' && allowed.find(key[0]) != std::string::npos) {
      PurgeOutput();
      return key;
    }
  }
}

std::string Door::InputLine(std::string_view prompt, int fg, int bg, int maxLength) {
  const int attr = emulator_->Attribute();
  const int oldFg = attr % 16;
  const int oldBg = attr / 16;

  PrintText(prompt);
  std::string text;
  const bool upper = maxLength < 0;
  const size_t length = static_cast<size_t>(std::abs(maxLength));

  SetColour(fg, bg);
  PrintText(std::string(length, ' ') + "\x1b[" + std::to_string(length) + "D");

  for (;;) {
    WaitForKey();
    std::string key = GetKey();
    const char c = upper ? AsciiUpper(key[0]) : key[0];
    if (c == '\0') continue;
    if (c == '\r') break;
    if (c == '\x1b') {
      EraseBack(static_cast<int>(text.size()));
      text.clear();
    } else if (c == '\b' || c == kDel) {  // DEL: most terminals' Backspace
      if (!text.empty()) {
        text.pop_back();
        EraseBack(1);
      }
    } else if (text.size() < length) {
      PrintText(std::string_view(&c, 1));
      text += c;
    }
  }

  SetColour(oldFg, oldBg);
  BlankLines(1);
  return text;
}

void Door::PurgeInput() {
  LinkFlushInput();
  LocalConsole& console = platform_.Console();
  while (console.KeyAvailable()) console.TakeKey();
}

void Door::PurgeOutput() {
  FlushLink();
  if (linkMode_ == kLinkFossil && linkOpen_) platform_.Serial().FlushOutput();
}

}  // namespace gw
