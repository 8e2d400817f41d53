#include "app/DropFile.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Dos.h"
#include "platform/Text.h"

namespace gw {

namespace {

constexpr size_t kPcBoardBytes = 127;

// The first `count` lines; a shorter file raises 62. Lines that read as
// UTF-8 together (a host that writes UTF-8) come in code page 437.
std::vector<std::string> readLines(const FileServices& files, std::string_view path, int count) {
  TextFile file = files.OpenText(path);
  std::vector<std::string> lines(1);  // lines[1] is line 1
  for (int i = 1; i <= count; ++i) lines.push_back(file.ReadLine());
  return inCodePage437(std::move(lines));
}

std::string lastChar(const std::string& line) { return line.empty() ? "" : line.substr(line.size() - 1); }

// The number a line begins with, rounded; none outside the 32-bit range.
std::optional<int32_t> roundedNumber(const std::string& line) {
  const double r = std::nearbyint(leadingNumber(line));
  if (!(r >= INT32_MIN && r <= INT32_MAX)) return std::nullopt;
  return static_cast<int32_t>(r);
}

DoorSession readDorinfo(const std::vector<std::string>& l) {
  DoorSession s;
  s.commPort = lastChar(l[4]);
  s.connectSpeed = l[5];
  s.callerName = l[7] + " " + l[8];
  s.graphicsMode = l[10] > std::string("0") ? "1" : l[10];
  s.minutesLeft = l[12];
  return s;
}

DoorSession readDoorSys(const std::vector<std::string>& l) {
  DoorSession s;
  s.commPort = l[1].size() >= 4 ? l[1].substr(3, 1) : "";
  s.connectSpeed = l[2] + " Baud";
  s.callerName = l[10];
  s.minutesLeft = l[19];
  s.graphicsMode = l[20] == "GR" ? "1" : "";
  return s;
}

DoorSession readInfoBbs(const std::vector<std::string>& l) {
  DoorSession s;
  s.callerName = l[1];
  s.connectSpeed = l[2];
  s.commPort = l[5] == "TRUE" ? "0" : l[3];
  s.minutesLeft = l[7];
  s.graphicsMode = l[8] == "TRUE" ? "1" : "";
  return s;
}

std::optional<DoorSession> readCallInfo(const std::vector<std::string>& l) {
  DoorSession s;
  s.callerName = l[1];
  const std::optional<int32_t> code = roundedNumber(l[2]);
  if (!code) return std::nullopt;
  switch (*code) {
    case 1: s.connectSpeed = "300 Baud"; break;
    case 2: s.connectSpeed = "1200 Baud"; break;
    case 3: s.connectSpeed = "9600 Baud"; break;
    case 4: s.connectSpeed = "2400 Baud"; break;
    default: s.connectSpeed = NumberText(*code); break;
  }
  s.minutesLeft = l[5];
  s.graphicsMode = l[6] == "MONO" ? "" : "1";
  s.commPort = l[28] == "LOCAL" ? "0" : lastChar(l[29]);
  return s;
}

DoorSession readSfDoor(const std::vector<std::string>& l) {
  DoorSession s;
  s.callerName = l[2];
  s.connectSpeed = l[5] + " Baud";
  s.commPort = l[6];
  s.minutesLeft = l[7];
  s.graphicsMode = l[10] == "TRUE" ? "1" : "";
  return s;
}

std::optional<DoorSession> readChainTxt(const std::vector<std::string>& l) {
  DoorSession s;
  s.callerName = l[3];
  s.graphicsMode = l[14];
  const std::optional<int32_t> seconds = roundedNumber(l[16]);
  if (!seconds) return std::nullopt;
  const int32_t minutes = *seconds / 60;
  s.minutesLeft = (minutes >= 0 ? " " : "") + NumberText(minutes);
  s.connectSpeed = l[20];
  s.commPort = l[21];
  return s;
}

std::optional<DoorSession> readPcBoard(const FileServices& files, std::string_view path) {
  const std::string b = files.ReadBytes(path, kPcBoardBytes);
  if (b.size() < kPcBoardBytes) return std::nullopt;
  auto byte = [&](size_t position) { return b[position - 1]; };  // positions from 1
  DoorSession s;
  s.graphicsMode = byte(12) == 'Y' ? "1" : "";
  s.connectSpeed = TrimTrailingBlanks(b.substr(18, 5));
  s.callerName = TrimTrailingBlanks(b.substr(84, 25));
  s.minutesLeft = NumberText(static_cast<unsigned char>(byte(110)));
  s.commPort = std::string(1, byte(126));
  return s;
}

// A whole number, blanks around it allowed; nothing for anything else.
std::optional<int> wholeNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  const size_t end = text.find_last_not_of(' ');
  if (start == std::string_view::npos || end - start >= 9) return std::nullopt;
  int n = 0;
  for (const char c : text.substr(start, end - start + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<Door32Line> door32Line(const std::vector<std::string>& l) {
  const std::optional<int> type = wholeNumber(l[1]);
  if (!type || *type > 2) return std::nullopt;
  Door32Line line;
  line.commType = *type;
  if (line.commType == 0) return line;  // local: the handle means nothing
  // Hosts write -1 for the connection on standard input and output.
  const size_t minus = l[2].find_first_not_of(' ');
  const bool negative = minus != std::string::npos && l[2][minus] == '-';
  const std::optional<int> handle = wholeNumber(negative ? l[2].substr(minus + 1) : l[2]);
  if (!handle) return std::nullopt;
  line.handle = negative ? -*handle : *handle;
  return line;
}

std::optional<DoorSession> readDoor32(const std::vector<std::string>& l, std::string* node) {
  const std::optional<Door32Line> line = door32Line(l);
  const std::optional<int> emulation = wholeNumber(l[10]);
  if (!line || !emulation || *emulation > 4) return std::nullopt;
  DoorSession s;
  s.commPort = line->commType == 0 ? "0" : "1";  // the handed-down line is COM1
  s.connectSpeed = l[3] + " Baud";
  s.callerName = l[6].empty() ? l[7] : l[6];
  s.minutesLeft = l[9];
  // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP and 4 the most the terminal can: ANSI.
  s.graphicsMode = *emulation == 0 ? "0" : *emulation == 2 ? "2" : "1";
  if (node != nullptr) *node = l[11];
  return s;
}

std::optional<DoorSession> readKind(DropFileKind kind, const FileServices& files, std::string_view path,
                                    std::string* node) {
  switch (kind) {
    case DropFileKind::kDorinfo: return readDorinfo(readLines(files, path, 12));
    case DropFileKind::kDoorSys: return readDoorSys(readLines(files, path, 20));
    case DropFileKind::kInfoBbs: return readInfoBbs(readLines(files, path, 9));
    case DropFileKind::kCallInfo: return readCallInfo(readLines(files, path, 29));
    case DropFileKind::kSfDoor: return readSfDoor(readLines(files, path, 11));
    case DropFileKind::kChainTxt: return readChainTxt(readLines(files, path, 30));
    case DropFileKind::kPcBoard: return readPcBoard(files, path);
    case DropFileKind::kDoor32: return readDoor32(readLines(files, path, 11), node);
    case DropFileKind::kNone: break;
  }
  return std::nullopt;
}

}  // namespace

DropFileKind dropFileKind(std::string_view dropPath) {
  // The file name alone: a directory (transfer/SF, callinfo/) never decides.
  const size_t slash = dropPath.find_last_of("\\/:");
  const std::string p = AsciiUpper(dropPath.substr(slash == std::string_view::npos ? 0 : slash + 1));
  auto contains = [&](std::string_view word) { return p.find(word) != std::string::npos; };
  DropFileKind kind = DropFileKind::kNone;
  if (contains("DORINFO")) kind = DropFileKind::kDorinfo;
  if (p == "DOOR.SYS") kind = DropFileKind::kDoorSys;
  if (contains("CALLINF")) kind = DropFileKind::kCallInfo;
  if (p == "INFO.BBS") kind = DropFileKind::kInfoBbs;
  if (contains("SF")) kind = DropFileKind::kSfDoor;
  if (p == "CHAIN.TXT") kind = DropFileKind::kChainTxt;
  if (p == "PCBOARD.SYS") kind = DropFileKind::kPcBoard;
  if (p == "DOOR32.SYS") kind = DropFileKind::kDoor32;
  return kind;
}

std::string dropFileName(std::string_view typedPath, const FileServices& files) {
  if (files.ExistsAsSpelled(typedPath)) return std::string(typedPath);
  std::string capitals = AsciiUpper(typedPath);
  if (files.ExistsAsSpelled(capitals)) return capitals;
  return std::string(typedPath);
}

DoorSession readDropFile(std::string_view dropPath, Platform& platform, std::string* node) {
  const FileServices& files = platform.Files();
  const DropFileKind kind = files.Exists(dropPath) ? dropFileKind(dropPath) : DropFileKind::kNone;
  std::optional<DoorSession> session;
  try {
    session = readKind(kind, files, dropPath, node);
  } catch (const DosError&) {
    // Unreadable or shorter than its layout: the same screen as a missing file.
  }
  if (!session) dropFileError(AsciiUpper(dropPath), platform);
  return *session;
}

std::optional<Door32Line> readDoor32Line(std::string_view dropPath, const FileServices& files) {
  if (dropFileKind(dropPath) != DropFileKind::kDoor32 || !files.Exists(dropPath)) return std::nullopt;
  try {
    return door32Line(readLines(files, dropPath, 2));
  } catch (const DosError&) {
    return std::nullopt;
  }
}

void dropFileError(std::string_view dropPath, Platform& platform) {
  static constexpr const char* kLines[] = {
      "",
      nullptr,  // the line naming the drop file
      "",
      "Acceptable  `bbs drop files' are:",
      "",
      "PcBoard V14   (PCBOARD.DAT)",
      "WWIV BBS SYSTEM   (CHAIN.TXT)",
      "For Spitfire   (SFDOOR.DAT)",
      "For WildCat BBS, Genesis, Force!   (CALLINFO.BBS)",
      "Door type for Phoenix BBS   (INFO.BBS)",
      "Door type for Telegard, Force!, New PcBoard, Gap   (DOOR.SYS)",
      "QuickBBS, Remote Access, SuperBBS, RBBS  (DORINFO#.DEF)  Where # = 1,2,3..",
      "Door type for BBSes that hand down a socket   (DOOR32.SYS)",
  };
  std::string screen = "\x1b[2J\x1b[H";  // clear the screen, cursor home
  for (const char* line : kLines) {
    if (line != nullptr) {
      screen += line;
    } else {
      screen += "ERROR: ";
      screen += dropPath;
      screen += " not found or BBS type not recognized";
    }
    screen += "\r\n";
  }
  platform.Console().WritePlain(screen);
  throw ProgramExit{0};
}

}  // namespace gw
