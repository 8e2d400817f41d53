#include "AnsiArt.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace gw::bench {

namespace {

constexpr int kWidth = 79;
constexpr int kScreen = 25;  // rows of one picture; longer art repeats it with new noise

struct ArtCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};
using Row = std::array<ArtCell, kWidth>;

// Code page 437 blocks and frame pieces.
constexpr uint8_t kLight = 0xB0, kMedium = 0xB1, kDark = 0xB2, kFull = 0xDB, kUpper = 0xDF;
constexpr uint8_t kDoubleH = 0xCD, kDoubleV = 0xBA, kTopLeft = 0xC9, kTopRight = 0xBB,
                  kBottomLeft = 0xC8, kBottomRight = 0xBC, kSingleH = 0xC4;

// A small deterministic noise source, so that every run draws the same art.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  int Next(int below) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(below));
  }

 private:
  uint32_t state_;
};

// Five rows of block letters, '#' a block; each letter 6 columns wide.
constexpr const char* kFont[5][6] = {
    {" #### ", "  ##  ", "######", "######", "#    #", "##### "},  // G A T E W D
    {"#     ", " #  # ", "  ##  ", "##    ", "#    #", "#    #"},
    {"# ### ", "######", "  ##  ", "####  ", "# ## #", "#    #"},
    {"#   # ", "#    #", "  ##  ", "##    ", "##  ##", "#    #"},
    {" #### ", "#    #", "  ##  ", "######", "#    #", "##### "},
};

void Frame(Row& row, uint8_t left, uint8_t fill, uint8_t right, uint8_t attr) {
  for (ArtCell& c : row) c = {fill, attr};
  row.front() = {left, attr};
  row.back() = {right, attr};
}

void Text(Row& row, int col, const char* text, uint8_t attr) {
  for (; *text != '\0' && col < kWidth; ++text, ++col)
    row[col] = {static_cast<uint8_t>(*text), attr};
}

// Row r (0-based) of picture number `screen`.
Row PictureRow(int screen, int r) {
  Row row;
  Noise noise(static_cast<uint32_t>(screen * 101 + r));
  if (r == 0 || r == 2) {
    Frame(row, r == 0 ? kTopLeft : kBottomLeft, kDoubleH, r == 0 ? kTopRight : kBottomRight, 0x1B);
  } else if (r == 1) {
    Frame(row, kDoubleV, ' ', kDoubleV, 0x1B);
    Text(row, 24, "Gatewarden BBS  -  Node 1", 0x1E);
    Text(row, 56, "(c) 1994", 0x17);
  } else if (r <= 13) {
    // Sky shaded from deep blue at the top to cyan at the horizon, stars,
    // a sun, and below row 9 hills that rise and fall along the line.
    const int hill = 2 + (std::abs((r * 7 + 40) % 30 - 15) / 5);
    for (int c = 0; c < kWidth; ++c) {
      const int height = 2 + std::abs((c + screen * 13) % 24 - 12) / 3;
      const int dx = c - 60, dy = (r - 6) * 2;
      if (r >= 10 && 13 - r < height + hill - 3) {
        const int shade = noise.Next(4);
        row[c] = shade == 0 ? ArtCell{kDark, 0x62} : ArtCell{kFull, static_cast<uint8_t>(shade == 1 ? 0x0A : 0x02)};
      } else if (dx * dx + dy * dy <= 16) {
        row[c] = dx * dx + dy * dy <= 6 ? ArtCell{kFull, 0x0E} : ArtCell{kMedium, 0x4E};
      } else {
        const int level = (r - 3) * 3 + noise.Next(6);
        if (noise.Next(23) == 0) {
          row[c] = {static_cast<uint8_t>(noise.Next(2) ? '*' : '.'), 0x1F};
        } else if (level < 6) {
          row[c] = {' ', 0x10};
        } else if (level < 14) {
          row[c] = {level < 10 ? kLight : kMedium, 0x13};
        } else if (level < 22) {
          row[c] = {level < 18 ? kDark : kLight, 0x31};
        } else {
          row[c] = {kMedium, 0x3B};
        }
      }
    }
  } else if (r <= 18) {
    // GATE WD in blocks, bright magenta, with a dark grey shadow below
    // and to the right of every block.
    const int line = r - 14;
    for (int letter = 0; letter < 6; ++letter) {
      const int at = 8 + letter * 8 + (letter >= 4 ? 6 : 0);
      for (int x = 0; x < 6; ++x) {
        if (kFont[line][letter][x] == '#') {
          row[at + x] = {kFull, 0x0D};
          if (row[at + x + 1].ch == ' ') row[at + x + 1] = {kMedium, 0x08};
        }
      }
    }
    if (line == 4)
      for (int c = 8; c < 70; ++c)
        if (row[c].ch == ' ') row[c] = {kUpper, 0x08};
  } else if (r <= 23) {
    static constexpr const char* kMenu[5] = {"Enter the protected door", "Read the door's rules",
                                             "Page the moderator", "Leave a message",
                                             "Goodbye and hang up"};
    const int item = r - 19;
    Text(row, 3, "[", 0x01);
    const char key[2] = {static_cast<char>(item == 4 ? 'G' : '1' + item), '\0'};
    Text(row, 4, key, 0x0F);
    Text(row, 5, "]", 0x01);
    Text(row, 7, kMenu[item], 0x03);
    Text(row, 45, item == 0 ? "Time left: 58 min" : "", 0x0E);
    if (item == 2) Text(row, 45, "Moderator is ON-LINE", static_cast<uint8_t>(0x8C));
  } else {
    for (ArtCell& c : row) c = {kSingleH, 0x08};
  }
  return row;
}

// ANSI colour number for a PC colour (the map is its own inverse).
constexpr char kAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// The shortest SGR sequence that turns attribute `from` into `to`.
std::string Sgr(uint8_t from, uint8_t to) {
  std::string params;
  auto add = [&params](const std::string& p) { params += (params.empty() ? "" : ";") + p; };
  if (((from & 0x08) && !(to & 0x08)) || ((from & 0x80) && !(to & 0x80))) {
    add("0");
    from = 0x07;
  }
  if ((to & 0x08) && !(from & 0x08)) add("1");
  if ((to & 0x80) && !(from & 0x80)) add("5");
  if ((to & 0x07) != (from & 0x07)) add(std::string("3") + kAnsi[to & 0x07]);
  if ((to & 0x70) != (from & 0x70)) add(std::string("4") + kAnsi[(to >> 4) & 0x07]);
  return params.empty() ? std::string() : "\x1b[" + params + "m";
}

bool Skippable(const ArtCell& c) { return c.ch == ' ' && (c.attr & 0x70) == 0; }

}  // namespace

std::string AnsiArt(int rows) {
  std::string out = "\x1b[0m\x1b[2J\x1b[1;1H";
  uint8_t attr = 0x07;
  for (int r = 0; r < rows; ++r) {
    const Row row = PictureRow(r / kScreen, r % kScreen);
    int end = kWidth;
    while (end > 0 && Skippable(row[end - 1])) --end;
    for (int c = 0; c < end;) {
      if (Skippable(row[c])) {
        int run = 1;
        while (c + run < end && Skippable(row[c + run])) ++run;
        if (run == 1 && (attr & 0x70) == 0) {
          out += ' ';
        } else {
          out += "\x1b[" + std::to_string(run) + "C";
        }
        c += run;
        continue;
      }
      out += Sgr(attr, row[c].attr);
      attr = row[c].attr;
      out += static_cast<char>(row[c].ch);
      ++c;
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace gw::bench
