// The error trap: what the caller and the sysop see of a failure, and the
// log the sysop reads afterwards.
#include "app/ErrorTrap.h"

#include <cstdio>

#include "app/Tables.h"
#include "platform/Dos.h"

namespace gw {

namespace {

// A number as PRINT writes it: the sign's place (blank or minus), the
// digits, a blank.
std::string printedNumber(int64_t n) {
  return (n < 0 ? "-" : " ") + NumberText(n < 0 ? -n : n) + " ";
}

std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

std::string fourDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", n % 10000);
  return buf;
}

// Appends the failure to the log; a message for the sysop when even that
// fails.
std::string logFailure(Platform& platform, int number, unsigned line) {
  try {
    platform.Files().AppendLine(std::string(kProgramTitle) + ".ERR",
                                errorLogLine(number, line, platform.Clock().LocalNow()));
  } catch (const DosError& e) {
    return std::string(kProgramName) + ": error " + NumberText(e.number) + " in line " +
           NumberText(section::kTrap) + " while logging error " + NumberText(number) +
           " in line " + NumberText(line);
  }
  return {};
}

}  // namespace

std::string errorLogLine(int number, unsigned line, const DateTime& when) {
  return std::string(kProgramTitle) + " ERROR " + printedNumber(number) + " AT LINE " +
         printedNumber(line) + " ON " + twoDigits(when.month) + "-" + twoDigits(when.day) + "-" +
         fourDigits(when.year) + " AT " + twoDigits(when.hour) + ":" + twoDigits(when.minute) +
         ":" + twoDigits(when.second);
}

std::string errorTrap(Door& door, Platform& platform, int number, unsigned line) {
  try {
    door.BlankLines(3);
    door.PrintLine("<ERROR><ERROR><ERROR><ERROR><ERROR><ERROR><ERROR>");
    door.PrintLine("Please notify SYSOP: Pgm failure in " + std::string(kProgramTitle));
    door.PrintLine("Error " + NumberText(number) + " in line " + NumberText(line));
    door.PrintLine("");
  } catch (ProgramExit& e) {
    // The call ended while the banner went out; the log still gets its line.
    std::string message = logFailure(platform, number, line);
    if (e.message.empty()) e.message = std::move(message);
    throw;
  }
  return logFailure(platform, number, line);
}

}  // namespace gw
