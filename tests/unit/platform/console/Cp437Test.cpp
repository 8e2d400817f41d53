// Outside text (a drop file, the configuration) as code page 437: UTF-8
// converted, everything else as it stands.
#include "platform/console/Cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace gw {
namespace {

TEST(Utf8ToCp437, ConvertsUtf8AndLeavesEverythingElse) {
  struct {
    const char* what;
    std::string in, out;
  } const cases[] = {
      {"accents", "Jos\xc3\xa9 M\xc3\xbcller", "Jos\x82 M\x81ller"},
      {"code page 437 already", "Jos\x82 M\x81ller", "Jos\x82 M\x81ller"},
      {"ascii", "John Doe\x01", "John Doe\x01"},
      {"box, sharp s, pound, no-break space", "\xe2\x94\x80\xc3\x9f\xc2\xa3\xc2\xa0", "\xc4\xe1\x9c\xff"},
      {"no glyph: one ? each", "\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", "? ?? ?"},
      {"a control byte stays", "\xc3\xa9\x01", "\x82\x01"},
      {"overlong", "A\xc0\xaf", "A\xc0\xaf"},
      {"surrogate", "\xed\xa0\x80", "\xed\xa0\x80"},
      {"past 10FFFFh", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},
      {"cut short", "Jos\xc3", "Jos\xc3"},
      {"one stray byte spoils it all", "\xc3\xa9\x82", "\xc3\xa9\x82"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp437(c.in), c.out) << c.what;
    EXPECT_EQ(ReadsAsUtf8(c.in), c.in != c.out) << c.what;
  }
}

// Every glyph of 80h-FFh comes back as its own byte.
TEST(Utf8ToCp437, RoundTripsEveryHighGlyph) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(byte)), byte) << b;
  }
}

}  // namespace
}  // namespace gw
