// The one trap for failures after start-up: the banner on both screens and
// a line in the error log "Gate-Wd.ERR". The run keeps a current-section
// value, set as each section of the main program starts, so that the trap
// can say where a failure arose.
//
//   section::*     the section numbers the screen and the log show
//   RunState       where the run stands, kept across the unwinding
//   errorLogLine   one line of the log
//   errorTrap      banner and log line; the caller then shuts the door
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/Door.h"
#include "platform/Platform.h"

namespace gw {

inline constexpr std::string_view kProgramTitle = "Gate-Wd";  // the banner's, the log's name

namespace section {
inline constexpr uint16_t kStartup = 0;         // also every failure inside the framework
inline constexpr uint16_t kConfig = 200;        // command-line check, configuration file
inline constexpr uint16_t kGreeting = 300;      // first name and greeting
inline constexpr uint16_t kCheck = 400;         // moderator test, pause, list reading
inline constexpr uint16_t kVerdict = 500;       // mode test, deny refusal, allow acceptance
inline constexpr uint16_t kAllowRefusal = 600;  // allow refusal; the check's invalid mode
inline constexpr uint16_t kDenyAccepted = 699;
inline constexpr uint16_t kClosing = 700;       // finishDoor; the menu and its invalid mode
inline constexpr uint16_t kAddName = 800;
inline constexpr uint16_t kViewStart = 900;     // view, up to the list's existence test
inline constexpr uint16_t kViewPages = 10000;
inline constexpr uint16_t kViewClose = 11000;   // also removal, up to the existence test
inline constexpr uint16_t kRemoveName = 11500;  // name input, search, copying the others
inline constexpr uint16_t kReplaceList = 11900; // the copy put in place of the list
inline constexpr uint16_t kTrap = 14000;
}  // namespace section

// What the end of a run needs to know of where it stood when it unwound.
struct RunState {
  bool trapArmed = false;
  uint16_t section = section::kStartup;
  bool refused = false;        // the refused caller's closing sequence has begun
  bool refusalShown = false;   // a refusal screen has started: never return code 0
  bool allowMode = false;      // the configuration reads as allow mode: no failure lets in
  bool letIn = false;          // an accepted caller or the moderator's exit
  // For the sysop's summary and the call log.
  bool moderatorMenu = false;  // the moderator's menu was reached
  std::string caller = {};     // the caller's name, once the drop file is read
  std::string line = {};       // "COM1", "local" or "node 3"
  std::string outcome = {};    // an end before the check: "usage screen", ...
  std::string failure = {};    // the trapped failure: "error 53 in line 200 (...)"
  std::string configPath = {}; // the files the sections work on, once known
  std::string listPath = {};
  std::string listDamage = {};  // what the check saw wrong with the list, or empty
};

// "Gate-Wd ERROR  53  AT LINE  200  ON 12-22-2026 AT 21:05:09" (without the
// line end): numbers printed with a sign blank before and a blank after.
std::string errorLogLine(int number, unsigned line, const DateTime& when);

// Shows error `number` in section `line` on both screens and appends its
// line to the log. Gives an empty text, or, when the trap itself failed, a
// message for the sysop's terminal. A framework ending during the banner
// (time limit, lost carrier) still leaves the failure in the log.
std::string errorTrap(Door& door, Platform& platform, int number, unsigned line);

}  // namespace gw
