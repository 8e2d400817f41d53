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

// The one decoder the keyboard, the caller's line and outside text share:
// a character's form, whether UTF-8 allows it, and a form still to finish.
TEST(NextCodePoint, FormsAllowedForbiddenAndCutShort) {
  struct {
    const char* what;
    std::string in;
    char32_t cp;
    size_t length;
    bool valid, partial;
  } const cases[] = {
      {"ascii", "A", 'A', 1, true, false},
      {"two bytes", "\xc3\xa9", 0xE9, 2, true, false},
      {"four bytes", "\xf0\x9f\x98\x80", 0x1F600, 4, true, false},
      {"overlong A", "\xe0\x81\x81", 0, 3, false, false},
      {"overlong slash", "\xc0\xaf", 0, 2, false, false},
      {"surrogate", "\xed\xa0\x80", 0, 3, false, false},
      {"past 10FFFFh", "\xf4\x90\x80\x80", 0, 4, false, false},
      {"cut short by the end", "\xe2\x96", 0, 0, false, true},
      {"cut short by a letter", "\xe2\x96" "a", 0, 0, false, false},
      {"stray continuation", "\x80", 0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Utf8Char got = NextCodePoint(c.in);
    EXPECT_EQ(got.cp, c.cp);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.valid, c.valid);
    EXPECT_EQ(got.partial, c.partial);
  }
}

}  // namespace
}  // namespace gw
