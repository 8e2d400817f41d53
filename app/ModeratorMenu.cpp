// The moderator's menu and its three actions on the access list.
#include "app/ModeratorMenu.h"

#include "app/AccessList.h"
#include "app/FinishDoor.h"
#include "platform/Text.h"

namespace gw {

namespace {

constexpr int kMessagePause = 36;
constexpr int kNameField = -35;  // 35 wide, letters made capitals
constexpr int kFieldFg = 15;     // bright white
constexpr int kFieldBg = 4;      // on red

std::string askName(Door& d, std::string_view prompt) {
  return ProperCase(d.InputLine(prompt, kFieldFg, kFieldBg, kNameField));
}

// One line of the call log per change, as gatewd-list writes its own:
// which name, added or removed, on which list, and who.
void noteChange(Moderation& m, std::string_view name, const char* change) {
  std::string line = "moderator's menu: " + std::string(TrimTrailingBlanks(name)) + " " + change + " " + m.run.listPath +
                     " by " + m.session.callerName;
  if (!m.run.line.empty()) line += " on " + m.run.line;
  m.platform.NoteInCallLog(line);
}

// The list file is gone although the menu has just opened it (another
// process removed it): say so and go back to the menu.
bool listMissing(Moderation& m, const AccessList& list) {
  if (list.exists()) return false;
  m.door.PrintLine(" ");
  m.door.PrintLine(" There isn't any list available.");
  m.door.TickPause(kMessagePause);
  return true;
}

void showMenu(Moderation& m, int64_t count) {
  Door& d = m.door;
  const ColourStrings& c = m.colours;
  d.ClearScreen();
  d.BlankLines(2);
  d.PrintLine(c.white + "Hi " + c.red + moderatorFirstName(m.config) + c.white + ";" + c.reset);
  d.PrintLine(" ");
  d.PrintLine(c.green + "Presently, there is " + c.white + NumberText(count) + c.green +
              " names in the list.");
  d.PrintLine(" ");
  d.PrintText(c.green + " 1" + c.cyan + " - Add a name to the list ");
  d.PrintLine(accessMode(m.config) == AccessMode::kDeny ? "(Deny User Access)"
                                                       : "(Allow User Access)");
  d.PrintLine(" ");
  d.PrintText(c.green + " 2" + c.cyan + " - Remove a name from the list ");
  d.PrintLine(accessMode(m.config) == AccessMode::kDeny ? "(Allow User Access)"
                                                       : "(Deny User Access)");
  d.PrintLine(" ");
  d.PrintLine(c.green + " V" + c.cyan + "iew the list ");
  d.PrintLine(" ");
  d.PrintLine(c.green + " E" + c.cyan + "xit the door.");
  d.PrintLine(" ");
}

}  // namespace

void ModeratorMenu(Moderation& m) {
  // Each action gives the menu's section back when it returns.
  Section menu(m.run, section::kClosing);
  for (;;) {
    showMenu(m, AccessList(m.platform.Files(), m.config.listPath).countRecords());
    const std::string key = m.door.PromptChoice(m.colours.red + "Your selection: ", "12EV");
    if (key == "1") {
      addName(m);
    } else if (key == "2") {
      removeName(m);
    } else if (key == "V") {
      viewList(m);
    } else {
      m.run.letIn = true;
      finishDoor(m);
    }
  }
}

void addName(Moderation& m) {
  Section adding(m.run, section::kAddName);
  AccessList list(m.platform.Files(), m.config.listPath, &m.platform.Clock());
  Door& d = m.door;
  d.BlankLines(2);
  std::string stored;
  const int64_t k = list.appendName(
      [&] {
        stored = askName(d, "Name to add: ");
        return stored;
      },
      d);
  if (k == 0) return;  // no name: nothing stored, nothing said
  noteChange(m, stored, "added to");
  d.BlankLines(2);
  d.PrintLine(stored + " has been added to the list.");
  d.TickPause(kMessagePause);
}

void removeName(Moderation& m) {
  Section removal(m.run, section::kViewClose);
  AccessList list(m.platform.Files(), m.config.listPath, &m.platform.Clock());
  if (listMissing(m, list)) return;
  removal.enter(section::kRemoveName);
  Door& d = m.door;
  d.BlankLines(2);
  // A name as a name: blanks typed after it do not count.
  const std::string target(TrimTrailingBlanks(askName(d, "Name to delete: ")));
  if (!list.contains(target)) return;
  d.PrintLine(" ");
  d.PrintLine(d.CentreText("Removing " + target + " from bad user file, please wait."));
  d.Flush();  // the caller reads it while the list is waited for and copied
  // The removal finds the name again once it has its turn on the list; when
  // another node removed it first, nothing more is said, as for a name that
  // was never there.
  if (!list.removeRecord(target, d, [&] { removal.enter(section::kReplaceList); })) return;
  noteChange(m, target, "removed from");
  d.PrintLine(" ");
  d.PrintLine(d.CentreText(target + " has been removed for the list."));
  d.TickPause(kMessagePause);
}

void viewList(Moderation& m) {
  Section view(m.run, section::kViewStart);
  AccessList list(m.platform.Files(), m.config.listPath);
  if (listMissing(m, list)) return;
  view.enter(section::kViewPages);
  Door& d = m.door;
  const ColourStrings& c = m.colours;
  d.ClearScreen();
  d.PrintLine(" ");
  const int64_t count = list.open();
  const std::string more = c.red + "Continue [Y/n]? " + c.reset;
  std::string name, centred;  // one buffer each for the names in colour and centred
  for (int64_t k = 1; k <= count; ++k) {
    if (k > 1 && (k - 1) % kNamesPerPage == 0) {
      if (d.PromptChoice(more, "YN") == "N") {
        view.enter(section::kViewClose);
        list.close();
        return;
      }
      d.ClearScreen();
      d.PrintLine(" ");
    }
    name.assign(c.cyan).append(list.readRecord(k));
    d.CentreText(name, centred);
    d.PrintLine(centred);
  }
  d.BlankLines(1);
  d.PrintLine("Press a key to continue");
  d.GetKey();
  view.enter(section::kViewClose);
  list.close();
}

}  // namespace gw
