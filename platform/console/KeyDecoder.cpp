#include "platform/console/KeyDecoder.h"

#include "platform/console/Cp437.h"

namespace gw {

namespace {

constexpr char kEsc = '\x1b';
// Longer than any key sequence a terminal sends: the bytes are not a key.
constexpr size_t kLongestSequence = 16;

// PC scan codes of the printable ASCII characters on a US keyboard, from
// blank (20h) to tilde (7Eh); shifted characters share their key's code.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};

uint8_t LetterScan(uint8_t letter) { return kPrintableScan[letter - 0x20]; }

BiosKey PlainKey(uint8_t b) {
  switch (b) {
    case 0x00: return {0x00, 0x03};  // Ctrl-2
    case 0x08:
    case 0x7F: return {0x08, 0x0E};  // Backspace
    case 0x09: return {0x09, 0x0F};
    case 0x0A: return {0x0A, 0x1C};  // Ctrl-Enter
    case 0x0D: return {0x0D, 0x1C};
    case 0x1B: return {0x1B, 0x01};
    case 0x1C: return {0x1C, 0x2B};
    case 0x1D: return {0x1D, 0x1B};
    case 0x1E: return {0x1E, 0x07};
    case 0x1F: return {0x1F, 0x0C};
    default: break;
  }
  if (b < 0x20) return {b, LetterScan(static_cast<uint8_t>('a' + b - 1))};  // Ctrl-letter
  if (b < 0x7F) return {b, LetterScan(b)};
  return {b, 0};  // typed as ALT and keypad digits on a PC
}

// ALT with the key that gives byte `b`; false when the PC has no such key.
bool AltKey(uint8_t b, BiosKey& key) {
  uint8_t scan = 0;
  switch (b) {
    case 0x08:
    case 0x7F: scan = 0x0E; break;
    case 0x09: scan = 0xA5; break;
    case 0x0D: scan = 0x1C; break;
    default:
      if (b < 0x20 || b > 0x7E) return false;
      scan = LetterScan(b);
      // The top row's ALT codes stand apart: ALT-1 78h ... ALT-minus 82h, ALT-equals 83h.
      if (scan >= 0x02 && scan <= 0x0D) scan = static_cast<uint8_t>(scan + 0x76);
  }
  key = BiosKey{0, scan, true};
  return true;
}

// Keys without a character: scan codes alone and with SHIFT, CTRL, ALT.
struct Extended {
  uint8_t plain, shift, ctrl, alt;
};
enum Ext { kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1, kNone = -1 };
constexpr Extended kExtended[] = {
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
BiosKey ExtendedKey(int ext, int modifier) {
  const Extended& e = kExtended[ext];
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 2) return {0, e.alt, true};
  if (bits & 4) return {0, e.ctrl, false};
  if (bits & 1) return {0, e.shift, false};
  return {0, e.plain, false};
}

// The key of a final byte used alone (ESC [ A, ESC O P, ESC [ 1 ; 5 C).
int FinalKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    default: return kNone;
  }
}

// The key of ESC [ n ~ (vt220 and xterm numbering).
int TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4:
    case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    default: break;
  }
  if (n >= 11 && n <= 15) return kF1 + (n - 11);  // F1-F5
  if (n >= 17 && n <= 21) return kF1 + 5 + (n - 17);  // F6-F10
  if (n == 23 || n == 24) return kF1 + 10 + (n - 23);  // F11, F12
  return kNone;
}

bool IsUtf8Lead(uint8_t b) { return b >= 0xC2 && b <= 0xF4; }

}  // namespace

std::vector<BiosKey> KeyDecoder::Feed(std::string_view bytes, uint64_t nowMs) {
  std::vector<BiosKey> out = Settle(nowMs);
  for (const char c : bytes) Step(static_cast<uint8_t>(c), nowMs, out);
  return out;
}

std::vector<BiosKey> KeyDecoder::Settle(uint64_t nowMs) {
  std::vector<BiosKey> out;
  if (!pending_.empty() && nowMs - since_ >= kEscWaitMs) Flush(nowMs, out);
  return out;
}

void KeyDecoder::Step(uint8_t b, uint64_t nowMs, std::vector<BiosKey>& out) {
  if (pending_.empty()) {
    if (b == 0x1B || IsUtf8Lead(b)) {
      pending_.assign(1, static_cast<char>(b));
      since_ = nowMs;
    } else {
      out.push_back(PlainKey(b));
    }
    return;
  }
  pending_ += static_cast<char>(b);
  BiosKey key;
  switch (Decode(key)) {
    case Match::kPrefix:
      return;
    case Match::kKey:
      if (key.ch != 0 || key.scan != 0) out.push_back(key);  // 0/0: a sequence of no key
      pending_.clear();
      return;
    case Match::kNone:
      Flush(nowMs, out);
      return;
  }
}

KeyDecoder::Match KeyDecoder::Decode(BiosKey& key) const {
  const std::string& p = pending_;
  const size_t n = p.size();
  if (p[0] != kEsc) {  // a UTF-8 character
    const Utf8Char c = NextCodePoint(p);
    if (c.partial) return Match::kPrefix;
    if (c.length != n) return Match::kNone;  // no UTF-8 after all: the lead is a key of its own
    // An overlong form, or a character the PC cannot type: no key.
    const int b = c.valid ? Cp437FromCodePoint(c.cp) : -1;
    key = b < 0 ? BiosKey{} : PlainKey(static_cast<uint8_t>(b));
    return Match::kKey;
  }
  if (n == 1) return Match::kPrefix;
  if (p[1] == 'O' && n >= 3) {  // SS3: ESC O A, ESC O P ...
    const int ext = FinalKey(p[2]);
    if (ext == kNone) return Match::kNone;
    key = ExtendedKey(ext, 1);
    return Match::kKey;
  }
  if (p[1] == '[' && n >= 3) {
    if (p[2] == '[') {  // the linux console's F1-F5: ESC [ [ A..E
      if (n == 3) return Match::kPrefix;
      if (p[3] < 'A' || p[3] > 'E') return Match::kNone;
      key = ExtendedKey(kF1 + (p[3] - 'A'), 1);
      return Match::kKey;
    }
    // CSI: parameters 30h-3Fh, intermediates 20h-2Fh, then a final 40h-7Eh.
    int params[2] = {0, 0};
    int count = 0;
    for (size_t i = 2; i < n; ++i) {
      const char c = p[i];
      if (c >= '0' && c <= '9') {
        if (count < 2 && params[count] < 1000) params[count] = params[count] * 10 + (c - '0');
      } else if (c == ';') {
        ++count;
      } else if (c >= 0x20 && c <= 0x3F) {
        // other parameter and intermediate bytes: no key of ours uses them
      } else if (c >= 0x40 && c <= 0x7E) {
        if (i != n - 1) return Match::kNone;
        key = BiosKey{};
        int ext = kNone;
        if (c == '~') {
          ext = TildeKey(params[0]);
        } else if (c == 'Z') {
          key = BiosKey{0, 0x0F};  // Shift-Tab
        } else {
          ext = FinalKey(c);
        }
        if (ext != kNone) key = ExtendedKey(ext, params[1]);
        return Match::kKey;
      } else {
        return Match::kNone;
      }
    }
    return n < kLongestSequence ? Match::kPrefix : Match::kNone;
  }
  if (n > 2) return Match::kNone;
  if (p[1] == '[' || p[1] == 'O') return Match::kPrefix;
  return AltKey(static_cast<uint8_t>(p[1]), key) ? Match::kKey : Match::kNone;
}

// The held bytes are not (or no longer can be) one key: ESC and what
// followed it as ALT with that key, or as keys of their own; the rest is
// decoded afresh.
void KeyDecoder::Flush(uint64_t nowMs, std::vector<BiosKey>& out) {
  std::string held;
  held.swap(pending_);
  size_t rest = 1;
  if (held[0] != kEsc) {
    out.push_back(PlainKey(static_cast<uint8_t>(held[0])));
  } else if (held.size() == 1) {
    out.push_back(PlainKey(0x1B));
  } else {
    BiosKey alt;
    if (AltKey(static_cast<uint8_t>(held[1]), alt)) {
      out.push_back(alt);
      rest = 2;
    } else {
      out.push_back(PlainKey(0x1B));
    }
  }
  for (size_t i = rest; i < held.size(); ++i) Step(static_cast<uint8_t>(held[i]), nowMs, out);
}

}  // namespace gw
