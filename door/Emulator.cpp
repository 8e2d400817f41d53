#include "door/Emulator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Avatar.h"

namespace gw {

namespace {

// A pattern repeat's own expansion is at most 255 x 255 bytes, so it always
// runs whole. The repeats carried out inside it are what can multiply
// without end: a character repeat gives 255 cells for 3 bytes, and a pattern
// may spell out its own repeat again, growing 255-fold a level. They run at
// most kNestingDepth deep and share kNestedWork bytes fed and cells written
// per outermost repeat, which thus costs its own expansion and at most
// 2 x 255 x 255 more.
constexpr int kNestingDepth = 8;
constexpr long kNestedWork = 2L * 255 * 255;

// AVATAR commands (after ^V) and the argument bytes each collects.
enum Avatar : uint8_t {
  kSetAttr = 1,
  kBlink = 2,
  kUp = 3,
  kDown = 4,
  kLeft = 5,
  kRight = 6,
  kClearEol = 7,
  kGoTo = 8,
  kInsertOn = 9,
  kScrollUp = 10,
  kScrollDown = 11,
  kClearArea = 12,
  kFillArea = 13,
  kDeleteChar = 14,
  kRepeatPattern = 25,
};

// SGR parameters 0-47 but 7 as (attribute AND keep) OR set; the ones not
// listed change nothing. A monochrome adapter takes no colours.
struct RenditionMask {
  uint8_t keep = 0xFF;
  uint8_t set = 0;
};
constexpr int kRenditionCount = 48;
constexpr std::array<RenditionMask, kRenditionCount> Renditions(bool colours) {
  std::array<RenditionMask, kRenditionCount> table{};
  table[0] = {0x00, 0x07};
  table[1] = {0xFF, 0x08};  // bright foreground
  table[5] = {0xFF, 0x80};  // blink
  for (int i = 0; colours && i < 8; ++i) {
    table[30 + i] = {0xF8, static_cast<uint8_t>(kAnsiPcColour[i])};
    table[40 + i] = {0x8F, static_cast<uint8_t>(kAnsiPcColour[i] << 4)};
  }
  return table;
}
constexpr std::array<RenditionMask, kRenditionCount> kRenditions = Renditions(true);
constexpr std::array<RenditionMask, kRenditionCount> kMonoRenditions = Renditions(false);

// Bytes with a meaning of their own outside a sequence; every other byte is
// written as a character.
constexpr std::array<bool, 256> kControl = [] {
  std::array<bool, 256> control{};
  for (const uint8_t b : {8, 9, 10, 12, 13, 22, 25, 27}) control[b] = true;
  return control;
}();

// `n` copies of `cell`, eight at a store.
void FillCells(Cell* out, long n, Cell cell) {
  using Eight = uint16_t __attribute__((vector_size(16)));
  uint16_t two;
  static_assert(sizeof two == sizeof cell);
  std::memcpy(&two, &cell, sizeof two);
  const Eight eight = {two, two, two, two, two, two, two, two};
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  long i = 0;
  for (; i + 8 <= n; i += 8) std::memcpy(bytes + 2 * i, &eight, sizeof eight);
  if (n >= 8) {
    // the rest as one store that overlaps the last
    if (i < n) std::memcpy(bytes + 2 * (n - 8), &eight, sizeof eight);
    return;
  }
  for (; i < n; ++i) out[i] = cell;
}

}  // namespace

// A repeat's expansion as runs of one character: the pattern's elements (a
// printable byte is a run of 1, a character repeat a run of its count), one
// repetition after another. The work bound shortens the runs of the later
// repetitions, so the repetitions fall in up to three phases, each with run
// lengths of its own: those in full, the one the bound cuts, those after it.
// Long runs are filled straight onto the screen; short ones are copied out
// of the repetition laid out in full, with as many cells again after it as
// one copy is to take.
class Emulator::Expansion {
 public:
  static constexpr int kPhases = 3;
  uint8_t ch[255];
  uint8_t length[kPhases][255];
  long reps[kPhases] = {};
  int elements = 0;

  Expansion(std::vector<Cell>& scratch, uint8_t attr) : cells_(scratch), attr_(attr) {}

  // An element, with its length in full in every phase.
  void Add(uint8_t c, uint8_t n) {
    ch[elements] = c;
    for (auto& phase : length) phase[elements] = n;
    ++elements;
  }
  // Once the lengths and repetitions are set: what each phase's
  // repetition holds.
  void Ready() {
    for (int p = 0; p < kPhases; ++p) {
      long sum = 0;
      int runs = 0;
      for (int e = 0; reps[p] > 0 && e < elements; ++e) {
        const int n = length[p][e];
        sum += n;
        if (n > 0) {
          ++runs;
          only_[p] = ch[e];
        }
      }
      repLengths_[p] = sum;
      // Long runs are filled straight onto the screen, and so is one
      // character over and over; short runs are copied from the
      // repetition laid out.
      single_[p] = runs == 1;
      longRuns_[p] = single_[p] || sum >= 16L * runs;
    }
  }
  long Total() const {
    long sum = 0;
    for (int p = 0; p < kPhases; ++p) sum += reps[p] * repLengths_[p];
    return sum;
  }
  // To cell `k`, which must lie before the end; `span` cells after the
  // repetition laid out let that many cells of short runs be one copy.
  void Seek(long k, long span) {
    span_ = span;
    for (phase_ = 0;; ++phase_) {
      repLength_ = repLengths_[phase_];
      if (k < reps[phase_] * repLength_) break;
      k -= reps[phase_] * repLength_;
    }
    rep_ = k / repLength_;
    at_ = k % repLength_;
    Enter();
  }
  // The next `n` cells (there must be as many).
  void Fill(Cell* out, long n) {
    while (n > 0) {
      if (at_ == repLength_) {  // only ever so with runs
        at_ = 0;
        element_ = 0;
        offset_ = 0;
        ++rep_;
      }
      if (rep_ == reps[phase_]) {
        do repLength_ = repLengths_[++phase_];
        while (reps[phase_] * repLength_ == 0);
        rep_ = 0;
        at_ = 0;
        Enter();
      }
      long take;
      if (single_[phase_]) {
        take = std::min(n, (reps[phase_] - rep_) * repLength_ - at_);
        FillCells(out, take, Cell{only_[phase_], attr_});
        at_ += take;
        rep_ += at_ / repLength_;
        at_ %= repLength_;
      } else if (runs_) {
        while (offset_ == length[phase_][element_]) {
          ++element_;
          offset_ = 0;
        }
        take = std::min<long>(n, length[phase_][element_] - offset_);
        FillCells(out, take, Cell{ch[element_], attr_});
        offset_ += static_cast<int>(take);
        at_ += take;
      } else {
        // no further than the repetition laid out, and the width after it
        take = std::min({n, (reps[phase_] - rep_) * repLength_ - at_, repLength_ + span_ - at_});
        std::copy_n(cells_.data() + at_, take, out);
        at_ += take;
        rep_ += at_ / repLength_;
        at_ %= repLength_;
      }
      out += take;
      n -= take;
    }
  }

 private:
  // Into the current phase at rep_, at_.
  void Enter() {
    runs_ = longRuns_[phase_];
    if (!runs_) {
      LayOut();
      return;
    }
    long k = at_;
    for (element_ = 0; k >= length[phase_][element_]; ++element_) k -= length[phase_][element_];
    offset_ = static_cast<int>(k);
  }
  // The current phase's repetition, and after it its first `span_` cells again.
  void LayOut() {
    cells_.resize(static_cast<size_t>(repLength_ + span_));
    Cell* out = cells_.data();
    for (int e = 0; e < elements; ++e) {
      const int n = length[phase_][e];
      if (n == 1) {
        *out++ = Cell{ch[e], attr_};
      } else if (n > 1) {
        FillCells(out, n, Cell{ch[e], attr_});
        out += n;
      }
    }
    // Doubling, so that a short repetition takes a few copies.
    for (long done = repLength_; done < repLength_ + span_;) {
      const long take = std::min(done, repLength_ + span_ - done);
      std::copy_n(cells_.data(), take, cells_.data() + done);
      done += take;
    }
  }

  std::vector<Cell>& cells_;
  uint8_t attr_;
  long span_ = 0;
  int phase_ = 0;
  long rep_ = 0;
  long repLength_ = 0;
  long at_ = 0;  // in the repetition
  long repLengths_[kPhases] = {};
  bool longRuns_[kPhases] = {};
  bool single_[kPhases] = {};  // one character in every repetition
  uint8_t only_[kPhases] = {};
  bool runs_ = false;
  int element_ = 0;  // with runs: the element at_ is in, and how far into it
  int offset_ = 0;
};

Emulator::Emulator(VideoSurface& screen, bool avatar, bool mono, int lastTextRow)
    : screen_(screen), avatar_(avatar), mono_(mono), lastTextRow_(lastTextRow) {
  ResetEmulator();
}

void Emulator::ResetEmulator(int left, int top, int right, int bottom) {
  const bool fits = left >= 1 && left <= right && right <= VideoSurface::kCols && top >= 1 &&
                    top <= bottom && bottom <= VideoSurface::kRows;
  if (!fits) {
    left = 1;
    top = 1;
    right = VideoSurface::kCols;
    bottom = VideoSurface::kRows;
  }
  screen_.Settle();  // a ring of the window before
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  // The window's corner: 1,1 for every window the door uses, and never a
  // position outside a window that starts further in.
  row_ = savedRow_ = top;
  col_ = savedCol_ = left;
  attr_ = 7;
  state_ = State::kText;
  std::fill(std::begin(params_), std::end(params_), 1);
  number_ = 0;
  paramCount_ = 0;
  digitSeen_ = false;
  argsLeft_ = 0;
  avatarCommand_ = 0;
  argCount_ = 0;
  insert_ = false;
  repeatDepth_ = 0;
  nestedWork_ = 0;
  repeatWork_ = 0;
}

// The short ways of EmulateText, their only caller. Inline: out of line
// they cost it a quarter of its throughput on colour ANSI art.

inline const uint8_t* Emulator::WholeSequence(const uint8_t* p, const uint8_t* end) {
  if (end - p < 3 || p[1] != '[') return nullptr;
  p += 2;
  // Locals while reading: a store into a member could alias the bytes.
  int params[kStoredParams];
  int count = 0;
  uint8_t attr = attr_;  // the colours, should the final byte be "m"
  for (;;) {
    // Room for three digits and the byte after them, so that a number is
    // read without a branch on its length.
    if (end - p < 4) return nullptr;
    const unsigned d0 = p[0] - unsigned{'0'};
    if (d0 <= 9) {
      // Digits past the tenth parameter keep adding to one number, and a
      // fourth digit may end the sequence: both byte by byte.
      if (count == kStoredParams) return nullptr;
      const unsigned d1 = p[1] - unsigned{'0'};
      const unsigned d2 = p[2] - unsigned{'0'};
      const bool two = d1 <= 9;
      const bool three = two && d2 <= 9;
      const unsigned tens = d0 * 10 + d1;
      const unsigned hundreds = tens * 10 + d2;
      const unsigned number = three ? hundreds : two ? tens : d0;
      p += 1 + two + three;
      if (three && *p - unsigned{'0'} <= 9) return nullptr;
      params[count++] = static_cast<int>(number);  // stored by the ";" or the final byte after it
      attr = Rendition(attr, static_cast<int>(number));
      if (*p != ';') break;
    } else if (*p != ';') {  // a ";" without digits stores nothing
      break;
    }
    ++p;
  }
  if (*p == 'm') {  // the commonest by far
    SetRenditions(attr, count);
    return p + 1;
  }
  if (*p == 'M') return nullptr;
  return AnsiFinal(*p, params, count) ? p + 1 : nullptr;
}

const uint8_t* Emulator::WholeRepeat(const uint8_t* p, const uint8_t* end) {
  // Collected as the bytes one by one would collect them.
  if (*p == 25) {
    if (end - p < 3) return nullptr;
    args_[0] = p[1];
    args_[1] = p[2];
    avatarCommand_ = kRepeatChar;
    argCount_ = 2;
    argsLeft_ = 0;
    RunAvatar();
    return p + 3;
  }
  if (end - p < 4 || p[1] != kRepeatPattern || end - p < 4 + p[2]) return nullptr;
  std::copy_n(p + 2, p[2] + 2, args_);  // the length, the pattern, the count
  avatarCommand_ = kRepeatPattern;
  argCount_ = p[2] + 2;
  argsLeft_ = 0;
  RunAvatar();
  return p + 4 + p[2];
}

inline const uint8_t* Emulator::PutRun(const uint8_t* p, const uint8_t* end) {
  // Locals, since a store into a cell may alias any member.
  const uint8_t attr = attr_;
  const int right = right_;
  int col = col_;
  Cell* line = Line(row_);
  while (p < end && !kControl[*p]) {
    line[col - 1] = Cell{*p++, attr};
    if (++col > right) {
      Wrap();
      col = col_;
      line = Line(row_);
    }
  }
  col_ = col;
  return p;
}

void Emulator::EmulateText(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = p + text.size();
  while (p < end) {
    // Outside any sequence, runs of plain characters and whole ANSI
    // sequences go the short way and other bytes straight to the normal
    // handling; inside one, byte by byte.
    if (state_ != State::kText) {
      EmulateChar(*p++);
    } else if (!kControl[*p] && !insert_) {
      p = PutRun(p, end);
    } else if (const uint8_t* after = *p == 27 ? WholeSequence(p, end) : nullptr) {
      p = after;
    } else if (*p == '\r') {  // CR and LF, the commonest controls, straight to their actions
      CarriageReturn();
      ++p;
    } else if (*p == '\n') {
      LineFeed();
      ++p;
    } else if (const uint8_t* done = avatar_ && (*p == 22 || *p == 25) ? WholeRepeat(p, end) : nullptr) {
      p = done;
    } else {
      Normal(*p++);
    }
  }
  screen_.SetCursor(row_, col_);
}

void Emulator::EmulateChar(uint8_t b) {
  switch (state_) {
    case State::kText:
      Normal(b);
      return;
    case State::kEscape:  // the ESC itself is dropped
      if (b == '[') {
        state_ = State::kAnsi;
        number_ = 0;
        paramCount_ = 0;
        digitSeen_ = false;
      } else {
        state_ = State::kText;
        Normal(b);
      }
      return;
    case State::kAnsi:
      AnsiByte(b);
      return;
    case State::kMusicStart:
      if (b == 'F') {
        state_ = State::kMusic;
      } else {
        state_ = State::kText;
        Normal(b);
      }
      return;
    case State::kMusic:  // nothing of it is shown
      if (b == 14) state_ = State::kText;
      if (b == 27) state_ = State::kEscape;
      return;
    case State::kAvatarCommand:
      AvatarCommand(b);
      return;
    case State::kAvatarArgs:
      AvatarArgument(b);
      return;
  }
}

void Emulator::Normal(uint8_t b) {
  switch (b) {
    case 22:  // ^V: an AVATAR command byte follows
      if (avatar_) state_ = State::kAvatarCommand;
      return;
    case 25:  // ^Y: repeat character, then count
      if (!avatar_) return;
      avatarCommand_ = kRepeatChar;
      argCount_ = 0;
      argsLeft_ = 2;
      state_ = State::kAvatarArgs;
      return;
    case 12:  // form feed
      attr_ = 3;
      ClearWindow();
      return;
    case 27:
      state_ = State::kEscape;
      return;
    case 13:
      CarriageReturn();
      return;
    case 10:
      LineFeed();
      return;
    case 8:
      if (col_ > left_) {
        --col_;
        Line(row_)[col_ - 1] = Cell{' ', attr_};
      }
      return;
    case 9:
      col_ = std::min(col_ / 8 * 8 + 8, right_);
      return;
    default:
      Put(b, insert_);
      return;
  }
}

void Emulator::StoreParam() {
  if (paramCount_ < kStoredParams && digitSeen_) {
    params_[paramCount_++] = number_;
    number_ = 0;
    digitSeen_ = false;
  }
}

int Emulator::ClampRow(int r) const { return std::clamp(r, top_, bottom_); }
int Emulator::ClampCol(int c) const { return std::clamp(c, left_, right_); }

void Emulator::AnsiByte(uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (number_ >= 199) {  // a runaway number: the sequence ends, the digit shows
      state_ = State::kText;
      Normal(b);
    } else {
      number_ = number_ * 10 + (b - '0');
      digitSeen_ = true;
    }
    return;
  }
  if (b == 'M') {  // music, whatever the parameters
    state_ = State::kMusicStart;
    return;
  }
  StoreParam();
  if (b == ';') return;
  state_ = State::kText;
  // unsupported: the sequence ends and its tail shows as text
  if (!AnsiFinal(b, params_, paramCount_)) Normal(b);
}

bool Emulator::AnsiFinal(uint8_t b, const int* params, int count) {
  // A parameter not given, or 0, counts as 1.
  auto param = [params, count](int i) { return i > count || params[i - 1] == 0 ? 1 : params[i - 1]; };
  switch (b) {
    case 'm': {  // SGR
      uint8_t attr = attr_;
      for (int i = 0; i < count; ++i) attr = Rendition(attr, params[i]);
      SetRenditions(attr, count);
      return true;
    }
    case 'H':  // CUP
    case 'f':
      row_ = std::min(param(1) + top_ - 1, bottom_);
      col_ = std::min(param(2) + left_ - 1, right_);
      return true;
    case 'A':  // CUU
      row_ = std::max(row_ - param(1), top_);
      return true;
    case 'B':  // CUD
      row_ = std::min(row_ + param(1), bottom_);
      return true;
    case 'C':  // CUF
      col_ = std::min(col_ + param(1), right_);
      return true;
    case 'D':  // CUB
      col_ = std::max(col_ - param(1), left_);
      return true;
    case 's':  // save cursor
      savedRow_ = row_;
      savedCol_ = col_;
      return true;
    case 'u':  // restore cursor
      row_ = savedRow_;
      col_ = savedCol_;
      return true;
    case 'J':  // ED: every form clears the window
      ClearWindow();
      return true;
    case 'K':  // EL: to the end of the line
      ClearToEol();
      return true;
    case 'n':  // DSR: nothing is answered
      return true;
    default:
      return false;
  }
}

uint8_t Emulator::Rendition(uint8_t a, int p) const {
  if (p == 7)  // reverse: swap the colours, keep bright and blink
    return static_cast<uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a & 0x70) >> 4));
  if (p < 0 || p >= kRenditionCount) return a;
  const RenditionMask& r = (mono_ ? kMonoRenditions : kRenditions)[p];
  return static_cast<uint8_t>((a & r.keep) | r.set);
}

void Emulator::AvatarCommand(uint8_t b) {
  const bool known = (b >= kSetAttr && b <= kDeleteChar) || b == kRepeatPattern;
  if (!known) {  // not a command: shown
    state_ = State::kText;
    Normal(b);
    return;
  }
  avatarCommand_ = b;
  argCount_ = 0;
  argsLeft_ = AvatarArgumentBytes(b);
  if (argsLeft_ == 0) {
    RunAvatar();
  } else {
    state_ = State::kAvatarArgs;
  }
}

void Emulator::AvatarArgument(uint8_t b) {
  args_[argCount_++] = b;
  if (--argsLeft_ > 0) return;
  // The pattern length is in: the pattern and its count follow. An empty
  // pattern still takes its count byte, so the count is not shown as text.
  if (avatarCommand_ == kRepeatPattern && argCount_ == 1) {
    argsLeft_ = b + 1;
    return;
  }
  RunAvatar();
}

void Emulator::RunAvatar() {
  state_ = State::kText;
  const int command = avatarCommand_;
  if (command != kRepeatPattern && command != kRepeatChar) insert_ = false;
  switch (command) {
    case kSetAttr:
      attr_ = args_[0];
      break;
    case kBlink:
      attr_ |= 0x80;
      break;
    case kUp:
      row_ = std::max(row_ - 1, top_);
      break;
    case kDown:
      row_ = std::min(row_ + 1, bottom_);
      break;
    case kLeft:
      col_ = std::max(col_ - 1, left_);
      break;
    case kRight:
      col_ = std::min(col_ + 1, right_);
      break;
    case kClearEol:
      ClearToEol();
      break;
    case kGoTo:
      row_ = ClampRow(args_[0]);
      col_ = ClampCol(args_[1]);
      break;
    case kInsertOn:
      insert_ = true;
      break;
    case kScrollUp:
    case kScrollDown:
      ScrollArea(command == kScrollUp ? 0 : 1, ClampRow(args_[1]), ClampCol(args_[2]),
                 ClampRow(args_[3]), ClampCol(args_[4]), args_[0], attr_);
      break;
    case kClearArea:
      ScrollArea(0, row_, col_, ClampRow(row_ + args_[1]), ClampCol(col_ + args_[2]), 0, attr_);
      break;
    case kFillArea: {
      // lines x columns cells from the cursor on, as far as the window reaches
      const int lastRow = std::min(row_ + args_[2] - 1, bottom_);
      const int lastCol = std::min(col_ + args_[3] - 1, right_);
      for (int r = row_; r <= lastRow; ++r)
        for (int c = col_; c <= lastCol; ++c) screen_.At(r, c) = Cell{args_[1], args_[0]};
      break;
    }
    case kDeleteChar:
      DeleteChar();
      break;
    case kRepeatPattern:
      RepeatPattern(std::string_view(reinterpret_cast<const char*>(args_ + 1), args_[0]),
                    args_[1 + args_[0]]);
      break;
    case kRepeatChar: {
      int count = args_[1];
      if (repeatDepth_ > 0) {
        count = static_cast<int>(std::min<long>(count, kNestedWork - nestedWork_));
        nestedWork_ += count;
        repeatWork_ += count;
      }
      if (cellByCell_) {
        for (int i = 0; i < count; ++i) Put(args_[0], false);
      } else if (col_ + count <= right_) {
        // Most repeats in art are a few cells on one line: no wrap, no scroll.
        FillCells(Line(row_) + col_ - 1, count, Cell{args_[0], attr_});
        col_ += count;
      } else {
        Expansion cells(repeatCells_, attr_);
        cells.Add(args_[0], static_cast<uint8_t>(count));
        cells.reps[0] = 1;
        cells.Ready();
        Paint(cells, cells.Total());
      }
      break;
    }
  }
}

void Emulator::RepeatPattern(std::string_view pattern, int count) {
  state_ = State::kText;
  if (repeatDepth_ == kNestingDepth) return;
  if (PaintPattern(pattern, count)) return;
  // Our own copy: a nested repeat collects its arguments over the ones this
  // one came with.
  const std::string bytes(pattern);
  const size_t size = bytes.size();
  if (repeatDepth_++ == 0) nestedWork_ = 0;
  const bool nested = repeatDepth_ > 1;
  const size_t total = size * static_cast<size_t>(std::max(count, 0));
  for (size_t i = 0; i < total; ++i) {
    if (nested) {
      if (nestedWork_ == kNestedWork) break;
      ++nestedWork_;
    }
    ++repeatWork_;
    EmulateChar(static_cast<uint8_t>(bytes[i % size]));
  }
  --repeatDepth_;
}

bool Emulator::PaintPattern(std::string_view pattern, int count) {
  if (cellByCell_ || pattern.empty() || pattern.size() > 255 || count <= 0) return false;
  Expansion cells(repeatCells_, attr_);
  bool isRepeat[255];
  bool printable = false;
  long repeated = 0;  // cells of the character repeats in one repetition
  for (size_t i = 0; i < pattern.size();) {
    const auto b = static_cast<uint8_t>(pattern[i]);
    isRepeat[cells.elements] = b == 25 && avatar_ && i + 2 < pattern.size();
    if (isRepeat[cells.elements]) {
      const auto n = static_cast<uint8_t>(pattern[i + 2]);
      cells.Add(static_cast<uint8_t>(pattern[i + 1]), n);
      repeated += n;
      i += 3;
    } else if (kControl[b]) {
      return false;
    } else {
      cells.Add(b, 1);
      printable = true;
      ++i;
    }
  }
  // Insert mode shifts the line for a printable byte, not for a repeat.
  if (printable && insert_) return false;
  const long size = static_cast<long>(pattern.size());
  if (repeatDepth_ == 0) {
    // The outermost: its own bytes all run, and its character repeats share
    // the bound. The repetitions it lets through whole, the one it cuts,
    // then the rest with their repeats empty.
    const long whole = repeated == 0 ? count : std::min<long>(count, kNestedWork / repeated);
    long repeatCells = whole * repeated;
    cells.reps[0] = whole;
    if (whole < count) {
      long left = kNestedWork - repeatCells;
      for (int e = 0; e < cells.elements; ++e) {
        if (!isRepeat[e]) continue;
        const long n = std::min<long>(cells.length[1][e], left);
        cells.length[1][e] = static_cast<uint8_t>(n);
        cells.length[2][e] = 0;
        left -= n;
        repeatCells += n;
      }
      cells.reps[1] = 1;
      cells.reps[2] = count - whole - 1;
    }
    nestedWork_ = repeatCells;
    repeatWork_ += size * count + repeatCells;
    cells.Ready();
    Paint(cells, cells.Total());
    return true;
  }
  if (cells.elements < size) return false;  // a character repeat among them
  // Nested: a cell for each byte fed, as long as the shared bound lasts.
  const long shown = std::min(size * count, kNestedWork - nestedWork_);
  nestedWork_ += shown;
  repeatWork_ += shown;
  cells.reps[0] = shown / size;
  for (long e = shown % size; e < size; ++e) cells.length[1][e] = 0;
  cells.reps[1] = 1;
  cells.Ready();
  Paint(cells, shown);
  return true;
}

void Emulator::Paint(Expansion& cells, long count) {
  if (count <= 0) return;
  const int width = right_ - left_ + 1;
  const int height = bottom_ - top_ + 1;
  const long start = col_ - left_;  // cells before the cursor on its line
  const long lines = (start + count) / width;  // line ends the cells pass
  const long scroll = std::max(0L, row_ + lines - bottom_);
  if (scroll > 0) {
    // The window up by `scroll` lines at once. Of the lines that come in
    // at the bottom the cells paint all but the end of the last: only that
    // is blanked.
    if (scroll >= height) {
      // A whole window of new lines: no row stays, the ring starts again.
      screen_.RestartRing(top_, bottom_);
    } else if (width == VideoSurface::kCols) {
      screen_.RotateRing(top_, bottom_, static_cast<int>(scroll % height));
    } else {
      for (int r = top_; r <= bottom_ - scroll; ++r)
        std::copy_n(&screen_.At(r + static_cast<int>(scroll), left_), width, &screen_.At(r, left_));
    }
    const int end = left_ + static_cast<int>((start + count) % width);
    FillCells(Line(bottom_) + end - 1, right_ - end + 1, Cell{' ', attr_});
  }
  // Cell k goes (start + k) / width lines below the cursor's line, and
  // `scroll` lines up again: the ones above the window are never written.
  const long firstLine = std::max(0L, scroll - (row_ - top_));
  long k = std::max(0L, firstLine * width - start);
  int row = static_cast<int>(row_ + firstLine - scroll);
  int col = firstLine == 0 ? col_ : left_;
  const bool endToEnd = width == VideoSurface::kCols && screen_.RingOffset() == 0;
  if (k < count) cells.Seek(k, std::min<long>(endToEnd ? count - k : width, count - k));
  if (endToEnd) {
    // Rows end to end: the cells in one go.
    if (k < count) cells.Fill(Line(row) + col - 1, count - k);
  } else {
    for (; k < count; ++row, col = left_) {
      const long n = std::min<long>(count - k, right_ - col + 1);
      cells.Fill(Line(row) + col - 1, n);
      k += n;
    }
  }
  row_ = static_cast<int>(row_ + lines - scroll);
  col_ = left_ + static_cast<int>((start + count) % width);
}

void Emulator::Put(uint8_t b, bool shift) {
  Cell* line = Line(row_);
  if (shift && col_ < right_)
    std::copy_backward(line + col_ - 1, line + right_ - 1, line + right_);
  line[col_ - 1] = Cell{b, attr_};
  if (++col_ > right_) Wrap();
}

void Emulator::LineFeed() {
  if (++row_ > bottom_) {
    row_ = bottom_;
    if (left_ == 1 && right_ == VideoSurface::kCols) {
      // The window's rows as a ring: the top line becomes the new bottom.
      screen_.RotateRing(top_, bottom_, 1);
      FillCells(Line(bottom_), VideoSurface::kCols, Cell{' ', attr_});
    } else {
      ScrollWindowUp();
    }
  }
}

void Emulator::ClearToEol() {
  Cell* line = Line(row_);
  std::fill(line + col_ - 1, line + right_, Cell{' ', attr_});
}

void Emulator::DeleteChar() {
  Cell* line = Line(row_);
  std::copy(line + col_, line + right_, line + col_ - 1);
  line[right_ - 1] = Cell{' ', attr_};
}

void Emulator::ClearWindow() {
  screen_.RestartRing(top_, bottom_);  // every row blanked: where each stood no longer matters
  screen_.ScrollUp(top_, left_, bottom_, right_, 0, attr_);
  row_ = top_;
  col_ = left_;
}

void Emulator::ScrollWindowUp() { screen_.ScrollUp(top_, left_, bottom_, right_, 1, attr_); }

void Emulator::ScrollArea(int direction, int top, int left, int bottom, int right, int lines,
                          uint8_t attr) {
  if (lines == 0) lines = lastTextRow_;
  // The BIOS call works on the screen; a rectangle off it is cut to it.
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, VideoSurface::kRows);
  right = std::min(right, VideoSurface::kCols);
  if (direction == 0) {
    screen_.ScrollUp(top, left, bottom, right, lines, attr);
  } else {
    screen_.ScrollDown(top, left, bottom, right, lines, attr);
  }
}

}  // namespace gw
