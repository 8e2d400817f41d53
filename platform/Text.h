// Text rules every layer shares. Case is ignored for the ASCII letters only,
// as DOS does with names and the door with keys and prompts; fixed-width
// records and screen rows are padded with blanks, which say nothing.
//
//   AsciiUpper           a-z to A-Z, every other byte as it is
//   AsciiLower           A-Z to a-z, every other byte as it is
//   TrimTrailingBlanks   the text without the blanks at its end
#pragma once

#include <string>
#include <string_view>

namespace gw {

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string AsciiUpper(std::string_view text);
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view TrimTrailingBlanks(std::string_view text);

}  // namespace gw
