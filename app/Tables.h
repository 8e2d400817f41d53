// The tables the main program shares with the door framework, and the small
// text functions several parts use.
//
//   DoorSession, ColourStrings       the caller and the main program's colours
//   noDropFileSession                the session of a run without a drop file
//   fillColourStrings                ANSI sequences, or all empty
//   fillDoorMessages, fillDoorSettings   the 37 messages and 20 settings
//   emulationLabel, multitaskerLabel, writeLabel   the status-line labels
//   ProperCase(At), NumberText, leadingNumber      text helpers
//   inCodePage437                    an outside file's lines, UTF-8 converted
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/Door.h"
#include "platform/Text.h"

namespace gw {

struct DoorSession {
  std::string callerName;
  std::string callerLocation;
  std::string connectSpeed;
  std::string commPort;      // "0": a local session
  std::string graphicsMode;  // "0" plain, "1" ANSI, "2"+ AVATAR; empty is plain
  std::string minutesLeft;
};

struct ColourStrings {
  std::string reset, bold, red, green, yellow, blue, magenta, cyan, white;
};

// "Unknown" from "Nowhere", local, ANSI, 180 minutes.
DoorSession noDropFileSession();

// The ANSI sequences when `graphicsMode` compares >= "1" as text, else all empty.
ColourStrings fillColourStrings(std::string_view graphicsMode);

// Every entry; the key-help line comes without its labels.
DoorMessageTable fillDoorMessages(const DoorSession& session, const ColourStrings& colours);
// Every entry, as the framework is tuned.
DoorSettingTable fillDoorSettings();

inline constexpr int kEmulationLabelColumn = 66;
inline constexpr int kMultitaskerLabelColumn = 74;
// "(ASCII)", " (ANSI)", "  (AVT)" or empty (no label).
std::string emulationLabel(std::string_view graphicsMode);
// " (WIN)", "  (DV)", "(OS/2)", " (DOS)"; empty for an unknown code.
std::string multitaskerLabel(int code);
// Overwrites `entry` from `column` (from 1) with `label`; the length stays.
void writeLabel(std::string& entry, int column, std::string_view label);

// Every A-Z small, then a-z capital at the start and after ' - . or blank.
std::string ProperCase(std::string_view text);
// The same rule for one byte `c` of a text, `before` the byte before it (a
// blank at the start): for a compare in place, inline for the check's loop.
constexpr char properCaseAt(char c, char before) {
  const bool startsWord = before == '\'' || before == ' ' || before == '-' || before == '.';
  return startsWord ? AsciiUpper(c) : AsciiLower(c);
}
// The lines of one file from outside (a drop file, the configuration) in
// code page 437: converted when together they read as UTF-8, else as they
// are, so that one stray code page 437 byte keeps the whole file as written.
std::vector<std::string> inCodePage437(std::vector<std::string> lines);
// Decimal, no blanks, minus sign when negative.
std::string NumberText(int64_t n);
// The number a text begins with: leading blanks skipped, then an optional
// sign, digits and a decimal point; 0 when the text starts with no number.
double leadingNumber(std::string_view text);

}  // namespace gw
