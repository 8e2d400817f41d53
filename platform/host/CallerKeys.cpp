#include "platform/host/CallerKeys.h"

namespace gw {

namespace {

constexpr char kEsc = '\x1b';

bool Between(char c, int low, int high) {
  const int b = static_cast<unsigned char>(c);
  return b >= low && b <= high;
}

// The length of the complete sequence at `at`, 0 for none.
size_t SequenceAt(std::string_view s, size_t at) {
  if (s[at] != kEsc || at + 2 >= s.size() || (s[at + 1] != '[' && s[at + 1] != 'O')) return 0;
  size_t i = at + 2;
  if (s[at + 1] == '[') {
    while (i < s.size() && Between(s[i], 0x30, 0x3F)) ++i;  // parameters
    while (i < s.size() && Between(s[i], 0x20, 0x2F)) ++i;  // intermediates
  }
  return i < s.size() && Between(s[i], 0x40, 0x7E) ? i - at + 1 : 0;
}

}  // namespace

void CallerKeys::Decode(std::string_view in, std::string& data, std::string& /*replies*/) {
  for (size_t i = 0; i < in.size();) {
    const size_t n = SequenceAt(in, i);
    if (n == 0)
      data += in[i++];
    else
      i += n;
  }
}

}  // namespace gw
