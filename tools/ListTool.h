// gatewd-list: the access list that a door's configuration names, kept from
// the shell. The list is found as the door finds it (DOS names, drive
// letters, relative to the current directory), names are stored as the
// moderator's menu stores them, and every change takes the list lock that
// the door's add and removal take; a removal and an import put a synced copy
// in the list's place, so the list is at every moment the old one or the new.
//
//   prepareListName   a name from UTF-8 text as a record holds it, or why not
//   recordDamage      what is wrong with one record (line ends, controls)
//   runListTool       one command line; gives the exit status
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/DosFiles.h"
#include "platform/host/CallLog.h"

namespace gw {

inline constexpr int kListToolOk = 0;
inline constexpr int kListToolNotThere = 1;  // the name to remove, or a damaged list
inline constexpr int kListToolBadUse = 2;    // and every failure

struct ListToolContext {
  const DosFiles& files;
  std::string account;    // who changes the list, for the call log
  std::string logTarget;  // GATEWD_LOG: a file, "syslog", or empty for none
  std::ostream& out;
  std::ostream& err;
  std::istream& in;  // what "import -" reads
  // How long a change waits for the list lock before it gives up, and the
  // pause between tries.
  int lockGiveUpMillis = 30000;
  int lockPauseMillis = 55;
  std::string syslogSocket = kSyslogSocket;  // where a logger for "syslog" must answer
};

// The name as the door compares the caller's: blanks at both ends dropped,
// UTF-8 turned into code page 437, proper case. Empty when it cannot be
// stored, with the reason in `why`.
std::optional<std::string> prepareListName(std::string_view utf8, std::string& why);

// Empty for a sound record; otherwise what it holds ("a line end",
// "control bytes").
std::string recordDamage(std::string_view record);

// args: CONFIG COMMAND [ARGUMENT...], without the program's name.
int runListTool(const std::vector<std::string>& args, const ListToolContext& context);

}  // namespace gw
