// What became of a call, in one line for the sysop: on the terminal once it
// is restored, and in the call log. The line is in code page 437 like the
// caller's name in it; the host shows it as glyphs.
//
//   failureText   "error 53 in line 200 (file not found: Gatewd1.Cfg)"
//   callSummary   "John Doe on COM1: refused, return code 1", the middle
//                 part "let in", "moderator's menu", "time limit", ...
#pragma once

#include <string>

#include "app/RunState.h"
#include "platform/Dos.h"

namespace gw {

// A trapped failure: its number and section, what the number means and,
// for a file error, the file the section works on.
std::string failureText(int number, unsigned line, const RunState& run);

std::string callSummary(const RunState& run, const ProgramExit& exit);

}  // namespace gw
