// The files a door directory holds for a test call: the moderator's
// configuration, the caller's DORINFO1.DEF and access list records. Shared
// by the unit, end-to-end and benchmark code.
#pragma once

#include <string>
#include <vector>

namespace gw::test {

// A 35-byte access list record.
inline std::string Record(const std::string& name) {
  return name + std::string(35 - name.size(), ' ');
}

inline std::string Records(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += Record(n);
  return out;
}

// Sam Sysop moderates `list` in deny mode ("1") or allow mode ("2"), or
// with whatever `mode` says on line 4.
inline std::string Config(const std::string& mode = "1", const std::string& list = "GATEWD.LST") {
  return "Sam Sysop\r\n" + list + "\r\nspare\r\n" + mode + "\r\n";
}

// What a DORINFO1.DEF says of a call besides the caller's name.
struct DorinfoCall {
  bool local = false;           // on COM0, a local session, instead of COM1
  std::string graphics = "1";   // ANSI
  std::string minutes = "60";   // left
  std::string speed = "2400 BAUD,N,8,1";
};

inline std::string Dorinfo(const std::string& first, const std::string& last,
                           const DorinfoCall& call = {}) {
  return std::string("Test BBS\r\nSam\r\nSysop\r\n") + (call.local ? "COM0" : "COM1") + "\r\n" +
         call.speed + "\r\n0\r\n" + first + "\r\n" + last + "\r\nSomewhere\r\n" + call.graphics +
         "\r\n30\r\n" + call.minutes + "\r\n";
}

}  // namespace gw::test
