// Code page 437, the PC's character set, as UTF-8 for a modern terminal:
// every byte 00h-FFh has its glyph, so control bytes written into video
// memory show as the PC shows them.
#pragma once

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

// UTF-8 text (a drop file's, a configuration's, a shell's) in code page 437:
// each character as the byte Cp437FromCodePoint gives, "?" for one that has
// none and for each byte that is not UTF-8.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace gw
