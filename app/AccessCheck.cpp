// The greeting, the check against the list and the four verdict screens.
#include "app/AccessCheck.h"

#include "app/AccessList.h"
#include "app/FinishDoor.h"
#include "app/ModeratorMenu.h"
#include "platform/Dos.h"
#include "platform/Text.h"

namespace gw {

namespace {

constexpr int kVerifyPause = 90;
constexpr int kAcceptPause = 36;
constexpr int kBells = 5;

std::string firstWord(std::string_view name) {
  return std::string(name.substr(0, name.find(' ')));
}

void greet(Moderation& m) {
  Door& d = m.door;
  const ColourStrings& c = m.colours;
  const std::string& moderator = m.config.moderatorName;
  d.ClearScreen();
  d.BlankLines(2);
  d.PrintLine(c.green + "The purpose of this door is to provide the ability of a door");
  d.PrintLine("moderator (in this case it is " + moderator + ") to lock out ");
  d.PrintLine("individuals from using a particular door.");
  d.PrintLine(" ");
  d.PrintLine(c.red + "Gatewarden: " + c.white + moderator);
  d.PrintLine(" ");
  d.PrintLine(c.blue + m.firstName + ", please wait while I verify your access.");
  d.PrintLine(" ");
}

// The lines both refusals share after their own first ones; ends once the
// caller has pressed a key.
void refusalTail(Moderation& m) {
  Door& d = m.door;
  d.PrintLine("Then, feel free to leave a message in the main board to the");
  d.PrintLine("moderator of this door, who is " + m.config.moderatorName + ".");
  d.PrintLine(" ");
  d.PrintLine("Press a key to continue");
  d.GetKey();
  m.run.refused = true;
}

// The start of both refusals: from here on the run never ends with 0.
void ringBells(Moderation& m) {
  m.run.refusalShown = true;
  for (int i = 0; i < kBells; ++i) m.door.RingBell();
}

[[noreturn]] void denyAccepted(Moderation& m) {
  Section accepted(m.run, section::kDenyAccepted);
  m.door.BlankLines(2);
  m.run.letIn = true;
  m.door.PrintLine(m.colours.green + "You weren't on the list " + m.firstName + ", enjoy the game.");
  m.door.TickPause(kAcceptPause);
  finishDoor(m);
}

[[noreturn]] void allowAccepted(Moderation& m) {
  m.run.letIn = true;
  m.door.BlankLines(2);
  m.door.PrintLine(m.colours.green + "You were on the list " + m.firstName + ", enjoy the game.");
  finishDoor(m);
}

[[noreturn]] void denyRefusal(Moderation& m) {
  Door& d = m.door;
  ringBells(m);
  d.PrintLine(m.colours.green);
  d.PrintLine("Sorry " + m.firstName + ", you may NOT access this door. ");
  d.PrintLine(" ");
  d.PrintLine("If you feel this action is mistaken or you wish to discuss it.");
  refusalTail(m);
  finishDoor(m);
}

[[noreturn]] void allowRefusal(Moderation& m) {
  Section refusal(m.run, section::kAllowRefusal);
  Door& d = m.door;
  const ColourStrings& c = m.colours;
  ringBells(m);
  d.PrintLine(" ");
  d.PrintLine(c.white + "Sorry " + c.red + m.firstName + c.white +
              ", you may NOT access this door. ");
  d.PrintLine(" ");
  d.PrintLine(c.red + "If you feel this action is mistaken or you wish to discuss it.");
  refusalTail(m);
  finishDoor(m);
}

}  // namespace

void runAccessCheck(Moderation& m) {
  Section check(m.run, section::kGreeting);
  m.firstName = ProperCase(firstWord(m.session.callerName));
  greet(m);

  check.enter(section::kCheck);
  if (isModerator(m.session, m.config)) {
    m.run.moderatorMenu = true;
    ModeratorMenu(m);
  }
  m.door.TickPause(kVerifyPause);
  // The pause is a plain wait: a caller who hung up in it, or the sysop's
  // hot key, is acted on before any verdict, never let in.
  m.door.PollHotKeys();
  ListDamage damage;
  const bool listed =
      AccessList(m.platform.Files(), m.config.listPath).contains(m.session.callerName, &damage);
  m.run.listDamage = damage.text(m.run.listPath, m.run.configTyped);
  // A caller without a name is let in by no list, in either mode.
  const bool nameless = TrimTrailingBlanks(m.session.callerName).empty();

  check.enter(section::kVerdict);
  AccessMode mode;
  try {
    mode = accessMode(m.config);
  } catch (const DosError&) {
    check.enter(section::kAllowRefusal);  // where the invalid mode is reported
    throw;
  }
  if (mode == AccessMode::kDeny) {
    if (listed || nameless) denyRefusal(m);
    denyAccepted(m);
  }
  if (listed) allowAccepted(m);
  allowRefusal(m);
}

}  // namespace gw
