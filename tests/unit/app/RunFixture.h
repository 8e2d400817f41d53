// A whole run of the door on the fake platform, in a fresh temporary door
// directory that is the current directory for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/GateWd.h"
#include "fake/FakePlatform.h"
#include "support/CallFiles.h"
#include "support/TempDir.h"

namespace gw::test {

inline constexpr const char* kGreen = "\x1b[32m";
inline constexpr const char* kRed = "\x1b[31m";
inline constexpr const char* kWhite = "\x1b[37m";
inline constexpr const char* kBlue = "\x1b[34m";
inline constexpr const char* kCyan = "\x1b[36m";
inline constexpr const char* kReset = "\x1b[0m";
inline constexpr const char* kAnsiClear = "\x1b[0m\x1b[2J\x1b[H";

// Attributes the colours above leave on the local screen (on black).
inline constexpr uint8_t kAttrBlue = 1, kAttrGreen = 2, kAttrCyan = 3, kAttrRed = 4,
                         kAttrWhite = 7;

inline std::string Lines(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "\r\n";
  return out;
}

// The fake platform with a look at every idle wait, where the screen can be
// caught while the door waits or pauses.
class WatchedPlatform : public fake::FakePlatform {
 public:
  std::function<void()> onIdle;
  void Idle() override {
    if (onIdle) onIdle();
    FakePlatform::Idle();
  }
};

class RunTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) { dir_.Write(name, bytes); }
  std::optional<std::string> Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> DirEntries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      names.push_back(e.path().filename().string());
    return names;
  }

  ProgramExit Run(const std::string& tail) { return RunGateWd(p, tail); }

  // The caller's keys, each due `gap` idle waits after the one before, so
  // that every wait for a key idles and can be watched.
  void CallerKeys(const std::vector<std::string>& keys, uint64_t gap = 400) {
    uint64_t due = 0;
    for (const std::string& k : keys) p.CallerTypes(k, due += gap);
  }

  // Catches the screen at the first idle wait after the caller has been
  // sent `text`.
  void CatchScreenAfter(const std::string& text) {
    p.onIdle = [this, text] {
      if (!caught && p.serial.sent.find(text) != std::string::npos) caught = p.console.screen;
    };
  }

  WatchedPlatform p;
  std::optional<VideoSurface> caught;

 private:
  TempDir dir_;
};

// One row of an expected screen: its whole text and the attribute of the
// cell at `col`.
struct ScreenRow {
  int row;
  std::string text;
  int col = 1;
  uint8_t attr = 7;
};

inline void ExpectRows(const VideoSurface& screen, const std::vector<ScreenRow>& rows) {
  for (const ScreenRow& r : rows) {
    EXPECT_EQ(screen.RowText(r.row), r.text + std::string(VideoSurface::kCols - r.text.size(), ' '))
        << "row " << r.row;
    EXPECT_EQ(screen.At(r.row, r.col).attr, r.attr) << "row " << r.row << " col " << r.col;
  }
}

}  // namespace gw::test
