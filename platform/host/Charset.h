// The caller's character set, chosen by GATEWD_CHARSET: `cp437` (the door's
// own bytes, unchanged), `utf8`, or `auto` (the terminal is asked once at
// the start of the call). A pure codec beside the telnet one: no I/O.
//
// - Outgoing UTF-8: each byte 80h-FFh becomes the UTF-8 of its code page
//   437 glyph. Control bytes and escape sequences pass unchanged; so do the
//   parameter bytes of AVATAR commands, which are numbers, not characters.
// - Incoming UTF-8: a character arrives as its code page 437 byte, also
//   when it is split across reads; one without a code page 437 form, and
//   bytes that are no UTF-8, are dropped.
// - The probe: a cursor position report before and after one two-byte
//   character. A UTF-8 terminal moves one column, any other two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/LineFilter.h"

namespace gw {

enum class Charset { kCp437, kUtf8, kAuto };

// GATEWD_CHARSET's value (null when unset); anything unknown is cp437.
Charset CharsetNamed(const char* value);

class Utf8Codec : public LineFilter {
 public:
  // The door's bytes for a UTF-8 terminal, appended to `wire`.
  void Encode(std::string_view cp437, std::string& wire) override;
  // The caller's UTF-8 as code page 437, appended to `data`.
  void Decode(std::string_view utf8, std::string& data);
  void Decode(std::string_view utf8, std::string& data, std::string& /*replies*/) override { Decode(utf8, data); }

 private:
  enum class Out : uint8_t {
    kText,           // characters
    kAvatarCommand,  // after ^V, the command byte comes
    kPatternLength,  // after ^V ^Y, the pattern's length comes
  };
  Out out_ = Out::kText;
  int rawLeft_ = 0;      // parameter bytes still to pass unchanged
  std::string held_;     // a character begun, the rest still to come
};

// Sent to ask; `kProbeErase` blanks what it left on the caller's screen.
inline constexpr std::string_view kProbe = "\r\x1b[6n\xC3\xA9\x1b[6n";
inline constexpr std::string_view kProbeErase = "\r  \r";

// Takes the terminal's two cursor position reports out of `bytes` (what
// the caller sent since the probe, other keys left in place): UTF-8 when the
// character took one column, cp437 otherwise; nothing until both are in.
std::optional<Charset> ProbeAnswer(std::string& bytes);

}  // namespace gw
