// Telnet on an inherited connection, as a pure codec: bytes from the line
// in, the caller's data and the door's answers out; the door's data in, the
// bytes for the line out. No I/O.
//
// - Incoming: IAC commands and subnegotiations are removed, also when they
//   are split across reads; IAC IAC is the data byte 255; CR NUL and CR LF
//   arrive as CR.
// - Outgoing: byte 255 is doubled.
// - Options: BINARY and SUPPRESS-GO-AHEAD are agreed in both directions,
//   ECHO is the door's (the caller's terminal must not echo itself); every
//   other option is refused. Only a request that would change an option's
//   state is answered, an answer to the door's own request is never
//   answered, and each option gets a few answers per call at most, so that
//   not even an end that contradicts every answer keeps the door talking.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/LineFilter.h"

namespace gw {

class Telnet : public LineFilter {
 public:
  // The door's own requests at the start of a call, appended to `wire`:
  // WILL BINARY, WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO BINARY, DO
  // SUPPRESS-GO-AHEAD. Each is asked once.
  void Offers(std::string& wire);
  // Bytes from the line: the caller's data is appended to `data`, the
  // answers to send back to `replies`.
  void Decode(std::string_view in, std::string& data, std::string& replies) override;
  // The door's bytes for the line, appended to `wire`.
  void Encode(std::string_view out, std::string& wire) override;

  // Whether an option is in force on the door's side or the caller's.
  bool Ours(uint8_t option) const { return us_[option] == Q::kYes; }
  bool Theirs(uint8_t option) const { return him_[option] == Q::kYes; }

 private:
  // An option's state on one side; the door never asks to turn one off.
  enum class Q : uint8_t { kNo, kYes, kWantYes };
  enum class State : uint8_t {
    kData,     // caller's bytes
    kCommand,  // after IAC
    kOption,   // after IAC WILL/WONT/DO/DONT, the option byte comes
    kSub,      // inside IAC SB ... IAC SE
    kSubIac,   // IAC inside a subnegotiation
  };

  void Command(uint8_t b, std::string& data);
  void Negotiate(uint8_t verb, uint8_t option, std::string& replies);

  static constexpr uint8_t kMaxAnswers = 4;  // per option and side; a fair end needs two

  State state_ = State::kData;
  uint8_t verb_ = 0;
  bool afterCr_ = false;  // the last data byte was CR: a NUL or LF next is dropped
  std::array<Q, 256> us_{};
  std::array<Q, 256> him_{};
  std::array<uint8_t, 256> usAnswers_{};
  std::array<uint8_t, 256> himAnswers_{};
};

// The protocol's bytes.
namespace telnet {
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

}  // namespace gw
