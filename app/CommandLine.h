// The DOS command tail built from the host's arguments: joined by single
// blanks, leading blanks dropped, the letters a to z made capitals. The
// tail as typed (before the capitals) is kept too: the drop file is first
// looked for as the BBS spelled it.
#pragma once

#include <string>
#include <vector>

namespace gw {

// `args` are the arguments after the program name.
std::string commandTail(const std::vector<std::string>& args);
std::string commandTail(int argc, const char* const* argv);  // skips argv[0]
// The same without the capitals; as long as the tail, its "/" in place.
std::string typedCommandTail(const std::vector<std::string>& args);
std::string typedCommandTail(int argc, const char* const* argv);

}  // namespace gw
