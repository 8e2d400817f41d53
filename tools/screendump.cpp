// screendump: feed a captured byte stream (what the door sent to a caller,
// an ANSI art file) through the local screen emulator from its initial state
// and print the 80 x 25 screen it leaves: as text, as coloured ANSI, or as
// the 4,000 bytes of text-mode video memory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "door/Emulator.h"
#include "platform/Text.h"
#include "platform/console/Cp437.h"
#include "platform/console/ScreenRenderer.h"

namespace {

constexpr const char* kUsage =
    "usage: screendump [--text | --ansi | --bin] [--rows 23|25] [--no-avatar] [FILE]\n";

enum class Format { kText, kAnsi, kBin };

struct Options {
  Format format = Format::kText;
  bool formatGiven = false;
  int rows = 23;
  bool avatar = true;
  std::string file;  // empty or "-": standard input
};

int UsageError(const std::string& why) {
  std::cerr << "screendump: " << why << "\n" << kUsage;
  return 2;
}

// 0 when the options are good, otherwise the exit code.
int ParseOptions(int argc, char** argv, Options& o) {
  bool fileGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    Format f = Format::kText;
    if (arg == "--text" || arg == "--ansi" || arg == "--bin") {
      f = arg == "--text" ? Format::kText : arg == "--ansi" ? Format::kAnsi : Format::kBin;
      if (o.formatGiven && f != o.format) return UsageError("choose one of --text, --ansi, --bin");
      o.format = f;
      o.formatGiven = true;
    } else if (arg == "--rows") {
      if (i + 1 >= argc) return UsageError("--rows needs 23 or 25");
      const std::string n = argv[++i];
      if (n != "23" && n != "25") return UsageError("--rows must be 23 or 25, not " + n);
      o.rows = std::stoi(n);
    } else if (arg == "--no-avatar") {
      o.avatar = false;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return -1;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + arg);
    } else {
      if (fileGiven) return UsageError("only one FILE");
      o.file = arg;
      fileGiven = true;
    }
  }
  return 0;
}

std::string TextLines(const gw::VideoSurface& screen) {
  std::string out;
  for (int r = 1; r <= gw::VideoSurface::kRows; ++r) {
    out += gw::Cp437ToUtf8(gw::TrimTrailingBlanks(screen.RowText(r))) + "\n";
  }
  return out;
}

std::string VideoMemory(const gw::VideoSurface& screen) {
  std::string out;
  for (const gw::Cell& cell : screen.Cells()) {
    out += static_cast<char>(cell.ch);
    out += static_cast<char>(cell.attr);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int rc = ParseOptions(argc, argv, o); rc != 0) return rc < 0 ? 0 : rc;

  int fd = 0;
  if (!o.file.empty() && o.file != "-") {
    fd = open(o.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::cerr << "screendump: cannot open " << o.file << ": " << std::strerror(errno) << "\n";
      return 1;
    }
  }

  gw::VideoSurface screen;
  gw::Emulator emulator(screen, o.avatar, false, o.rows);
  emulator.ResetEmulator(1, 1, 80, o.rows);
  // Large blocks straight from the descriptor: the emulator takes a
  // sequence split across two blocks as it takes it whole.
  // Not zeroed: only the pages a read fills are ever touched.
  constexpr size_t kBlock = 1 << 20;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  for (;;) {
    const ssize_t n = read(fd, block.get(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::cerr << "screendump: cannot read " << (fd == 0 ? "standard input" : o.file) << ": "
                << std::strerror(errno) << "\n";
      return 1;
    }
    if (n == 0) break;
    emulator.EmulateText(std::string_view(block.get(), static_cast<size_t>(n)));
  }
  if (fd != 0) close(fd);

  switch (o.format) {
    case Format::kText: std::cout << TextLines(screen); break;
    case Format::kAnsi: std::cout << gw::AnsiLines(screen, gw::VideoSurface::kRows); break;
    case Format::kBin: std::cout << VideoMemory(screen); break;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
