// Where a run stands: the section it is in, for the error trap, and what
// the end of the run needs to know once the stack has unwound.
//
//   section::*     the section numbers the error screen and the log show
//   RunState       the run's record, kept across the unwinding
//   Section        a section entered for one scope
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace gw {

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
  std::string configTyped = {}; // the configuration as it was typed, for commands to run
  std::string listPath = {};    // in code page 437, as messages name it
  std::string listDamage = {};  // what the check saw wrong with the list, or empty
};

// A section of the run for the life of a scope, moved on with enter. A
// failure that leaves the scope leaves the section as it stands, so the
// trap, which runs once the stack has unwound, says where the failure
// arose; a scope that ends normally gives the enclosing section back.
class Section {
 public:
  Section(RunState& run, uint16_t number)
      : run_(run), outer_(run.section), unwinding_(std::uncaught_exceptions()) {
    run.section = number;
  }
  ~Section() {
    if (std::uncaught_exceptions() == unwinding_) run_.section = outer_;
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  void enter(uint16_t number) { run_.section = number; }

 private:
  RunState& run_;
  uint16_t outer_;
  int unwinding_;
};

}  // namespace gw
