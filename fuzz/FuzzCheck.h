// What every fuzz target shares: the input as bytes, and the check whose
// failure is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw::fuzz {

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A finding: libFuzzer keeps the input and reports the crash.
inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A line of a text file never holds a line end or the end-of-file byte.
inline bool HasLineEnd(const std::string& text) { return text.find_first_of("\r\n\x1a") != std::string::npos; }

}  // namespace gw::fuzz
