// A platform in memory for the framework's tests: virtual ticks that move
// only when the door idles (a tick each, or straight to the tick the door
// said is due), scripted keys from the local keyboard and from
// the caller (each due at a tick), the bytes sent on the link, the 80 x 25
// screen, a log of the link and process calls, the lines for the call log,
// and the files of the host (a test may swap in files that fail, or files
// in memory: MemoryFiles.h).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Dos.h"
#include "platform/Platform.h"
#include "platform/files/DosFiles.h"

namespace gw::fake {

class FakeClock : public TickSource {
 public:
  uint32_t ticks = 18 * 3600;  // 01:00 at the start, far from midnight
  DateTime date{2026, 12, 22, 21, 5, 9};
  uint32_t Ticks() override { return ticks; }
  DateTime LocalNow() override { return date; }
  void Advance(uint32_t n = 1) { ticks = (ticks + n) % kTicksPerDay; }
};

struct TimedKey {
  uint64_t due;  // idle count at which the key arrives
  BiosKey key;
};

class FakeConsole : public LocalConsole {
 public:
  explicit FakeConsole(const uint64_t& idles) : idles_(idles) {}
  VideoSurface screen;
  std::deque<TimedKey> keys;
  int refreshes = 0;
  std::string plain;  // everything written with WritePlain

  bool KeyAvailable() override { return !keys.empty() && keys.front().due <= idles_; }
  BiosKey TakeKey() override {
    if (!KeyAvailable()) throw std::logic_error("TakeKey with no key waiting");
    BiosKey k = keys.front().key;
    keys.pop_front();
    return k;
  }
  bool AltHeld() override { return KeyAvailable() && keys.front().key.alt; }
  VideoSurface& Screen() override { return screen; }
  void Refresh() override { ++refreshes; }
  void WritePlain(std::string_view text) override { plain.append(text); }

 private:
  const uint64_t& idles_;
};

struct TimedByte {
  uint64_t due;
  uint8_t byte;
};

class FakeSerial : public SerialDriver {
 public:
  explicit FakeSerial(const uint64_t& idles) : idles_(idles) {}
  bool fossilAnswers = true;
  bool openFails = false;
  bool lineForPortZero = false;     // the host names a line for a local call
  std::string sent;                 // every byte the door sent
  int sends = 0;                    // in how many pieces
  std::vector<std::string> writes;  // each piece as it was sent
  std::deque<TimedByte> incoming;   // the caller's bytes
  uint64_t carrierLostAt = UINT64_MAX;
  std::vector<std::string> calls;   // "Open 2 2 1", "SetDtr 0", ...

  bool FossilProbe(int port) override {
    calls.push_back("FossilProbe " + std::to_string(port));
    return fossilAnswers;
  }
  bool LocalCallOnLine() override { return lineForPortZero; }
  void Open(int port, int flowCode, bool useFossil) override {
    calls.push_back("Open " + std::to_string(port) + " " + std::to_string(flowCode) + " " +
                    std::to_string(useFossil ? 1 : 0));
    if (openFails) throw DosError{kDeviceIoError};
  }
  void SetCarrierWatch(int mode) override {
    calls.push_back("SetCarrierWatch " + std::to_string(mode));
    watch_ = mode;
  }
  void Send(std::string_view bytes) override {
    if (watch_ == 1 && CarrierLost()) return;
    sent += bytes;
    ++sends;
    writes.emplace_back(bytes);
  }
  bool CharReady() override { return !incoming.empty() && incoming.front().due <= idles_; }
  uint8_t ReadChar() override {
    if (!CharReady()) return 0;
    const uint8_t b = incoming.front().byte;
    incoming.pop_front();
    return b;
  }
  bool CarrierLost() override { return idles_ >= carrierLostAt; }
  void SetDtr(bool on) override { calls.push_back(on ? "SetDtr 1" : "SetDtr 0"); }
  void FlushInput() override {
    calls.push_back("FlushInput");
    while (CharReady()) incoming.pop_front();
  }
  void FlushOutput() override { calls.push_back("FlushOutput"); }
  void Close() override { calls.push_back("Close"); }

 private:
  const uint64_t& idles_;
  int watch_ = 0;
};

class FakeProcess : public ProcessServices {
 public:
  std::vector<std::string> calls;
  int replaceError = kFileNotFound;      // ReplaceWith raises this (0: "succeeds" by exiting 1)
  int shellError = 0;                    // RunShell raises this when not 0
  std::function<void()> duringShell;     // what happens while the shell runs

  void ReplaceWith(const std::string& dosName) override {
    calls.push_back("ReplaceWith " + dosName);
    if (replaceError != 0) throw DosError{replaceError};
    throw ProgramExit{1};  // the companion program's return code
  }
  void RunShell() override {
    calls.push_back("RunShell");
    if (shellError != 0) throw DosError{shellError};
    if (duringShell) duringShell();
  }
};

class FakePlatform : public Platform {
 public:
  FakePlatform() : console(idles), serial(idles) {}

  uint64_t idles = 0;
  // A door stuck in a loop that never idles to an end fails the test
  // instead of hanging it.
  uint64_t idleLimit = 10'000'000;
  FakeClock clock;
  FakeConsole console;
  FakeSerial serial;
  FakeProcess process;
  DosFiles hostFiles;                      // the host's files, every drive the host root
  const FileServices* files = &hostFiles;  // what Files gives: swapped in for a whole run
  std::vector<std::string> callLog;        // every line noted for the call log
  // An idle wait jumps the clock to the tick told by NextDue, as the host
  // sleeps until then; otherwise each idle wait is one tick.
  bool jumpToDue = false;
  std::optional<uint32_t> due;  // told for the next idle wait

  TickSource& Clock() override { return clock; }
  LocalConsole& Console() override { return console; }
  SerialDriver& Serial() override { return serial; }
  ProcessServices& Process() override { return process; }
  const FileServices& Files() override { return *files; }
  void NoteInCallLog(std::string_view line) override { callLog.emplace_back(line); }
  void NextDue(uint32_t tick) override { due = tick; }
  void Idle() override {
    if (++idles > idleLimit) throw std::runtime_error("door never stopped idling");
    uint32_t step = 1;
    if (jumpToDue && due) {
      const uint32_t ahead = (*due + kTicksPerDay - clock.ticks) % kTicksPerDay;
      if (ahead > 1 && ahead <= kTicksPerDay / 2) step = ahead;
    }
    due.reset();
    clock.Advance(step);
  }

  // Script helpers: keys and bytes arrive after `after` more idle waits.
  void LocalKey(char ch, uint64_t after = 0) {
    console.keys.push_back({idles + after, BiosKey{static_cast<uint8_t>(ch), 0, false}});
  }
  void LocalScan(uint8_t scanCode, bool alt, uint64_t after = 0) {
    console.keys.push_back({idles + after, BiosKey{0, scanCode, alt}});
  }
  void CallerTypes(std::string_view bytes, uint64_t after = 0) {
    for (unsigned char b : bytes) serial.incoming.push_back({idles + after, b});
  }

  // The text of one screen row (1-based), trailing blanks kept.
  std::string Row(int row) const { return console.screen.RowText(row); }
};

}  // namespace gw::fake
