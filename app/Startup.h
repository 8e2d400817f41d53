// The start of a run: the command tail split into the two paths, the drop
// file or the defaults, the tables, the framework, the trap armed, then
// either the usage screen or the configuration and the access check.
//
//   CommandTail / splitCommandTail   the first "/" and the drop-file path
//   configPathOf                     the configuration path before the "/"
//   showUsage                        the screen for a tail without "/"
//   configReadsAsAllowMode           the mode, read early and quietly
//   runStartup                       the whole sequence; never returns
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/RunState.h"
#include "door/Door.h"
#include "platform/Platform.h"
#include "platform/files/FileServices.h"

namespace gw {

struct CommandTail {
  size_t slash = 0;      // position of the first "/" counted from 1; 0 for none
  std::string dropPath;  // after the "/" to the end; the whole tail without one
};

CommandTail splitCommandTail(std::string_view tail);

// The text before the "/" less the blank just before it, in proper case.
// A "/" at the very start leaves a negative length: raises 5.
std::string configPathOf(std::string_view tail, size_t slash);

void showUsage(Door& door);

// The configuration the tail names reads as allow mode. Read quietly, before
// anything else, so that every ending knows the mode; a configuration that
// cannot be read is not allow mode here (the run reports it in its turn).
bool configReadsAsAllowMode(std::string_view tail, const FileServices& files);

// Runs the door from its command tail to its end. `run` tells the caller,
// once the stack has unwound, whether the trap was armed and where the run
// stood. `typedTail` is the tail before the capitals (empty: `tail` itself).
[[noreturn]] void runStartup(Platform& platform, Door& door, std::string_view tail,
                             RunState& run, std::string_view typedTail = {});

}  // namespace gw
