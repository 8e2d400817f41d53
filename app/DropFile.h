// The BBS drop file: its kind, told from its file name alone, the name it is
// read under, and the readers of the eight layouts. Runs before the
// framework starts, so its one screen, the drop-file error screen, is plain
// output to the local console.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/Tables.h"
#include "platform/Platform.h"
#include "platform/files/FileServices.h"

namespace gw {

enum class DropFileKind {
  kNone = 0,
  kDorinfo = 1,   // DORINFO#.DEF
  kDoorSys = 2,   // DOOR.SYS
  kInfoBbs = 3,   // INFO.BBS
  kCallInfo = 4,  // CALLINFO.BBS
  kSfDoor = 5,    // SFDOOR.DAT
  kChainTxt = 6,  // CHAIN.TXT
  kPcBoard = 7,   // PCBOARD.SYS
  kDoor32 = 8,    // DOOR32.SYS, in any directory
};

// The seven tests, in order, a later success replacing an earlier one, then
// DOOR32.SYS, all on the last component of the path in capitals: the file's
// name decides, never a directory's. Does not look at the disk.
DropFileKind dropFileKind(std::string_view dropPath);

// The name to read the drop file under: as the BBS spelled it when a file
// has exactly that name, else in capitals when one has that, else as
// spelled, matched whatever the case. A twin in other letters planted
// beside the BBS's own file never wins.
std::string dropFileName(std::string_view typedPath, const FileServices& files);

// Reads the drop file at `dropPath` (any case; the screen shows it in
// capitals). A missing file, a path of no known kind, a file that cannot be
// opened, one shorter than its layout or a malformed DOOR32.SYS shows the
// drop-file error screen on the local console and throws ProgramExit{0}.
// `node`, when given, gets the node number the file names (DOOR32.SYS),
// else stays as it is.
DoorSession readDropFile(std::string_view dropPath, Platform& platform, std::string* node = nullptr);

// How a DOOR32.SYS hands the caller's line down: comm type 0 local, 1 the
// BBS's serial descriptor, 2 its telnet socket; `handle` is the descriptor.
struct Door32Line {
  int commType = 0;
  int handle = -1;
};
// The line of the DOOR32.SYS at `dropPath`; nothing for another kind, a
// missing file or a malformed one (its reader shows the error screen). Read
// before the platform exists, so the files come in on their own.
std::optional<Door32Line> readDoor32Line(std::string_view dropPath, const FileServices& files);

// The drop-file error screen, then ProgramExit{0}.
[[noreturn]] void dropFileError(std::string_view dropPath, Platform& platform);

}  // namespace gw
