// The BBS drop file: its kind, told from the path alone, and the readers of
// the seven layouts. Runs before the framework starts, so its one screen,
// the drop-file error screen, is plain output to the local console.
#pragma once

#include <string>
#include <string_view>

#include "app/Tables.h"
#include "platform/Platform.h"
#include "platform/files/DosFiles.h"

namespace gw {

enum class DropFileKind {
  None = 0,
  Dorinfo = 1,   // DORINFO#.DEF
  DoorSys = 2,   // DOOR.SYS
  InfoBbs = 3,   // INFO.BBS
  CallInfo = 4,  // CALLINFO.BBS
  SfDoor = 5,    // SFDOOR.DAT
  ChainTxt = 6,  // CHAIN.TXT
  PcBoard = 7,   // PCBOARD.SYS
};

// The seven tests on the path, in order, a later success replacing an
// earlier one. Does not look at the disk.
DropFileKind dropFileKind(std::string_view dropPath);

// Reads the drop file at `dropPath` (capitals). A missing file, a path of no
// known kind, a file that cannot be opened or one shorter than its layout
// shows the drop-file error screen on the local console and throws
// ProgramExit{0}.
DoorSession readDropFile(std::string_view dropPath, const DosFiles& files, Platform& platform);

// The drop-file error screen, then ProgramExit{0}.
[[noreturn]] void dropFileError(std::string_view dropPath, Platform& platform);

}  // namespace gw
