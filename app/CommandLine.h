// The DOS command tail built from the host's arguments: joined by single
// blanks, leading blanks dropped, the letters a to z made capitals.
#pragma once

#include <string>
#include <vector>

namespace gw {

// `args` are the arguments after the program name.
std::string commandTail(const std::vector<std::string>& args);
std::string commandTail(int argc, const char* const* argv);  // skips argv[0]

}  // namespace gw
