// The emulator's closed form for repeats of printable cells against the
// plain path, which paints them a cell at a time. The input is a program of
// repeats: the first byte picks the window (bit 0: the whole text window,
// or the four bytes after it as left, top, right, bottom), then items, each
// a kind byte and its bytes: a move, a colour, insert mode, a character
// repeat, a pattern repeat of printable bytes and character repeats (the
// pattern's bytes made printable where they are not), or one nested in
// another. Both must leave the same screen, cursor, attribute and work.
#include <algorithm>
#include <string>

#include "door/Emulator.h"
#include "fuzz/FuzzCheck.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool More() const { return p_ < end_; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// A pattern of up to `most` bytes: printable bytes, and character repeats
// where the kind byte's bits say.
std::string Pattern(Reader& in, size_t most) {
  const size_t length = std::min<size_t>(in.Byte() % 64 + 1, most);
  std::string pattern;
  while (pattern.size() < length && in.More()) {
    const uint8_t b = in.Byte();
    if (b < 0x20 && pattern.size() + 3 <= length) {
      pattern += '\x19';
      pattern += static_cast<char>(in.Byte());
      pattern += static_cast<char>(in.Byte());
    } else {
      pattern += static_cast<char>(b < 0x20 ? b | 0x40 : b);
    }
  }
  return pattern;
}

std::string Program(Reader& in) {
  std::string text;
  while (in.More() && text.size() < 2048) {
    switch (in.Byte() % 7) {
      case 0: text += std::string("\x16\x08") + static_cast<char>(in.Byte() % 30) + static_cast<char>(in.Byte() % 90); break;
      case 1: text += std::string("\x16\x01") + static_cast<char>(in.Byte()); break;
      case 2: text += "\x16\x09"; break;
      case 3: text += std::string("\x19") + static_cast<char>(in.Byte()) + static_cast<char>(in.Byte()); break;
      case 4: {
        const std::string pattern = Pattern(in, 255);
        text += std::string("\x16\x19") + static_cast<char>(pattern.size()) + pattern + static_cast<char>(in.Byte());
        break;
      }
      case 5: {  // a repeat nested in a repeat, counts kept small
        const std::string pattern = Pattern(in, 250);
        const std::string inner = std::string("\x16\x19") + static_cast<char>(pattern.size()) + pattern +
                                  static_cast<char>(in.Byte());
        text += std::string("\x16\x19") + static_cast<char>(inner.size()) + inner + static_cast<char>(in.Byte() % 4);
        break;
      }
      default: text += "\r\n"; break;
    }
  }
  return text;
}

struct Result {
  gw::VideoSurface screen;
  int row = 0, col = 0, attr = 0;
  long work = 0;
};

Result Run(const int* window, const std::string& text, bool cellByCell) {
  Result out;
  gw::Emulator emulator(out.screen, true, false);
  emulator.PaintRepeatsCellByCell(cellByCell);
  emulator.ResetEmulator(window[0], window[1], window[2], window[3]);
  emulator.EmulateText(text);
  out.row = emulator.CursorRow();
  out.col = emulator.CursorCol();
  out.attr = emulator.Attribute();
  out.work = emulator.RepeatWork();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using gw::fuzz::Check;
  Reader in(data, size);
  int window[4] = {1, 1, 80, 23};
  if (in.Byte() & 1)
    for (int& w : window) w = in.Byte() % 26;  // a window that does not fit falls back
  const std::string text = Program(in);
  const Result closed = Run(window, text, false);
  const Result plain = Run(window, text, true);
  Check(closed.screen.Cells() == plain.screen.Cells());
  Check(closed.row == plain.row && closed.col == plain.col && closed.attr == plain.attr);
  Check(closed.work == plain.work);
  return 0;
}
