// Code page 437, the PC's character set, as UTF-8 for a modern terminal:
// every byte 00h-FFh has its glyph, so control bytes written into video
// memory show as the PC shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

// The UTF-8 text of the glyph for byte `b`.
std::string_view Cp437Glyph(uint8_t b);
// A whole text of code page 437 bytes as UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);
// The same, but CR and LF stay line ends: text lines for a terminal in
// which no byte acts as a control.
std::string Cp437Lines(std::string_view bytes);
// The byte whose glyph is the Unicode character `cp`: printable ASCII as
// itself, 80h-FFh from their glyphs; -1 for anything else (a terminal's
// typed character that the PC cannot type).
int Cp437FromCodePoint(char32_t cp);

// The one UTF-8 decoder: the character that starts at `at`. `length` is
// the bytes of its form (a lead and its continuation bytes), 0 when the
// bytes have no such form (a stray continuation, a lead cut short by
// another byte). `valid` only for a character UTF-8 allows: overlong forms,
// surrogates and code points past 10FFFFh have a length but are no
// character. `partial`: a form the end of `text` cuts short, which more
// bytes may finish.
struct Utf8Char {
  char32_t cp = 0;
  size_t length = 0;
  bool valid = false;
  bool partial = false;
};
Utf8Char NextCodePoint(std::string_view text, size_t at = 0);

// Text from outside the door (a drop file, the configuration) is taken as
// UTF-8 when it is valid UTF-8 and holds a byte of 80h or above: code page
// 437 text never is in practice, since its letters 80h-A5h cannot start a
// UTF-8 sequence.
bool ReadsAsUtf8(std::string_view text);
// Such text in code page 437: each character as the byte whose glyph it is,
// ASCII as itself; a character the PC has no glyph for becomes "?", one
// byte for one character, so that it still shows that something stood
// there and never matches a name by accident of being left out. Text that
// does not read as UTF-8 comes back unchanged.
std::string Utf8ToCp437(std::string_view text);

}  // namespace gw
