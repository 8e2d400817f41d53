// Drop-file readers: the first byte picks the kind, the rest is the file,
// written under that kind's name. Whatever the bytes, the reader either
// fills the session or shows the drop-file error screen and ends with 0;
// it never waits for a key.
#include <string>

#include "app/DropFile.h"
#include "fake/FakePlatform.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchDir.h"

namespace {

constexpr const char* kNames[] = {"DORINFO1.DEF", "DOOR.SYS",  "INFO.BBS",    "CALLINFO.BBS",
                                  "SFDOOR.DAT",   "CHAIN.TXT", "PCBOARD.SYS", "DOOR32.SYS"};
constexpr size_t kKinds = sizeof kNames / sizeof kNames[0];

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void CheckSession(size_t kind, const gw::DoorSession& s) {
  using gw::fuzz::Check;
  Check(s.callerLocation.empty());
  const bool text = kind != 6;
  if (text) {
    for (const std::string* field : {&s.callerName, &s.connectSpeed, &s.commPort, &s.graphicsMode, &s.minutesLeft})
      Check(!gw::fuzz::HasLineEnd(*field));
  }
  switch (kind) {
    case 0: Check(s.commPort.size() <= 1); break;
    case 1:
      Check(s.commPort.size() <= 1 && EndsWith(s.connectSpeed, " Baud"));
      Check(s.graphicsMode.empty() || s.graphicsMode == "1");
      break;
    case 2:
      Check(s.graphicsMode.empty() || s.graphicsMode == "1");
      break;
    case 3:
      Check(s.commPort.size() <= 1);
      Check(s.graphicsMode.empty() || s.graphicsMode == "1");
      break;
    case 4:
      Check(EndsWith(s.connectSpeed, " Baud"));
      Check(s.graphicsMode.empty() || s.graphicsMode == "1");
      break;
    case 5: Check(!s.minutesLeft.empty() && (s.minutesLeft[0] == ' ' || s.minutesLeft[0] == '-')); break;
    case 6:
      Check(s.commPort.size() == 1 && s.connectSpeed.size() <= 5 && s.callerName.size() <= 25);
      Check(std::stoi(s.minutesLeft) >= 0 && std::stoi(s.minutesLeft) <= 255);
      break;
    case 7:
      Check((s.commPort == "0" || s.commPort == "1") && EndsWith(s.connectSpeed, " Baud"));
      Check(s.graphicsMode == "0" || s.graphicsMode == "1" || s.graphicsMode == "2");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t kind = data[0] % kKinds;
  const char* name = kNames[kind];
  gw::fuzz::WriteFile(name, gw::fuzz::Bytes(data + 1, size - 1));

  gw::fake::FakePlatform platform;
  // The line a DOOR32.SYS hands down is read before the platform exists;
  // a file the reader takes has a line of a known comm type, and a local
  // one names no descriptor.
  const std::optional<gw::Door32Line> line = gw::readDoor32Line(name, platform.Files());
  gw::fuzz::Check(kind == 7 || !line);
  if (line) gw::fuzz::Check(line->commType >= 0 && line->commType <= 2 && (line->commType != 0 || line->handle == -1));
  try {
    CheckSession(kind, gw::readDropFile(name, platform));
    gw::fuzz::Check(platform.console.plain.empty());
  } catch (const gw::ProgramExit& exit) {
    gw::fuzz::Check(exit.code == 0);
    gw::fuzz::Check(platform.console.plain.find(std::string("ERROR: ") + name +
                                                " not found or BBS type not recognized") != std::string::npos);
  }
  gw::fuzz::Check(platform.idles == 0);  // nothing waited
  return 0;
}
