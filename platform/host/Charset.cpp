#include "platform/host/Charset.h"

#include <cstring>

#include "platform/Avatar.h"
#include "platform/console/Cp437.h"

namespace gw {

namespace {

constexpr uint8_t kCtrlV = 0x16;  // AVATAR command
constexpr uint8_t kCtrlY = 0x19;  // AVATAR repeat: character, count

// One cursor position report, ESC [ row ; column R, at `at`: its column
// and length; nothing when there is none there, or it is not complete yet.
struct Report {
  int column;
  size_t length;
};
std::optional<Report> ReportAt(const std::string& b, size_t at) {
  if (b.compare(at, 2, "\x1b[") != 0) return std::nullopt;
  size_t i = at + 2;
  int fields[2] = {0, 0};
  for (int f = 0; f < 2; ++f) {
    const size_t start = i;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9' && i - start < 5) fields[f] = fields[f] * 10 + (b[i++] - '0');
    if (i == start || i >= b.size() || b[i] != (f == 0 ? ';' : 'R')) return std::nullopt;
    ++i;
  }
  return Report{fields[1], i - at};
}

}  // namespace

Charset CharsetNamed(const char* value) {
  if (value == nullptr) return Charset::kCp437;
  if (std::strcmp(value, "utf8") == 0) return Charset::kUtf8;
  if (std::strcmp(value, "auto") == 0) return Charset::kAuto;
  return Charset::kCp437;
}

void Utf8Codec::Encode(std::string_view cp437, std::string& wire) {
  for (const char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    if (rawLeft_ > 0) {  // an AVATAR parameter
      --rawLeft_;
      wire += c;
      continue;
    }
    switch (out_) {
      case Out::kText:
        if (b == kCtrlV) out_ = Out::kAvatarCommand;
        if (b == kCtrlY) rawLeft_ = 2;
        if (b < 0x80)
          wire += c;
        else
          wire += Cp437Glyph(b);
        break;
      case Out::kAvatarCommand:  // ^V x
        wire += c;
        // A pattern repeat's one argument, its length, is read next.
        rawLeft_ = b == kCtrlY ? 0 : AvatarArgumentBytes(b);
        out_ = b == kCtrlY ? Out::kPatternLength : Out::kText;
        break;
      case Out::kPatternLength:  // ^V ^Y n: n pattern bytes, then the count
        wire += c;
        rawLeft_ = b + 1;
        out_ = Out::kText;
        break;
    }
  }
}

void Utf8Codec::Decode(std::string_view utf8, std::string& data) {
  for (const char c : utf8) {
    if (held_.empty() && static_cast<uint8_t>(c) < 0x80) {
      data += c;
      continue;
    }
    held_ += c;
    const Utf8Char got = NextCodePoint(held_);
    if (got.partial) continue;
    if (got.valid) {
      const int byte = Cp437FromCodePoint(got.cp);
      if (byte >= 0) data += static_cast<char>(byte);
    } else if (got.length == 0 && held_.size() > 1) {
      // Cut short: the character is lost, this byte starts anew.
      held_.clear();
      Decode(std::string_view(&c, 1), data);
      continue;
    }  // an overlong form, a stray continuation, a byte UTF-8 never uses: dropped
    held_.clear();
  }
}

std::optional<Charset> ProbeAnswer(std::string& bytes) {
  Report found[2]{};
  size_t at[2]{};
  int count = 0;
  for (size_t i = 0; i < bytes.size() && count < 2; ++i) {
    const std::optional<Report> r = ReportAt(bytes, i);
    if (!r) continue;
    at[count] = i;
    found[count++] = *r;
    i += r->length - 1;
  }
  if (count < 2) return std::nullopt;
  bytes.erase(at[1], found[1].length);
  bytes.erase(at[0], found[0].length);
  return found[1].column - found[0].column == 1 ? Charset::kUtf8 : Charset::kCp437;
}

}  // namespace gw
