// The files a door directory holds for a test call.
#pragma once

#include <string>

namespace gw::e2e {

// A 35-byte access list record.
inline std::string Record(const std::string& name) {
  return name + std::string(35 - name.size(), ' ');
}

// A DORINFO1.DEF for the caller on COM1 with ANSI graphics, or on COM0 (a
// local session).
inline std::string Dorinfo(const std::string& first, const std::string& last, bool local = false,
                           const std::string& minutes = "45") {
  return std::string("Test BBS\r\nSam\r\nSysop\r\n") + (local ? "COM0" : "COM1") +
         "\r\n2400 BAUD,N,8,1\r\n0\r\n" + first + "\r\n" + last + "\r\nSomewhere\r\n1\r\n30\r\n" +
         minutes + "\r\n";
}

// Sam Sysop moderates GATEWD.LST in deny mode (1) or allow mode (2).
inline std::string Config(char mode = '1') {
  return std::string("Sam Sysop\r\nGATEWD.LST\r\nspare\r\n") + mode + "\r\n";
}

}  // namespace gw::e2e
