// The UTF-8 codec of the caller's line and the probe's answer.
#include "platform/host/Charset.h"

#include <gtest/gtest.h>

#include <string>

namespace gw {
namespace {

std::string Encoded(std::string_view cp437) {
  Utf8Codec codec;
  std::string wire;
  codec.Encode(cp437, wire);
  return wire;
}

TEST(Utf8Out, GreetingWithBoxDrawingAndAccents) {
  // ╔═╗ and "José García, ½ ░" in code page 437, with ANSI and AVATAR colour.
  const std::string door =
      "\x1b[1;33m\xC9\xCD\xBB\r\n\x1b[0mHello Jos\x82 Garc\xA1" "a, \xAB \xB0\x07\x16\x01\x8F\xDB\x16\x08\x05\x81!";
  EXPECT_EQ(Encoded(door),
            "\x1b[1;33m╔═╗\r\n\x1b[0mHello José García, ½ ░\x07\x16\x01\x8F█\x16\x08\x05\x81!");
}

TEST(Utf8Out, AvatarParametersPassAsTheyAre) {
  struct {
    std::string in, out;
  } const cases[] = {
      {"\x16\x0C\x9F\x05\x90\x82", "\x16\x0C\x9F\x05\x90é"},              // clear area: 3 parameters
      {"\x19\xC4\x90\xC4", "\x19\xC4\x90─"},                               // repeat: character and count
      {"\x16\x19\x02\xB0\xB1\x85\xB2", "\x16\x19\x02\xB0\xB1\x85▓"},       // pattern of 2, then the count
      {"\x16\x02\x82", "\x16\x02é"},                                        // blink: none
  };
  for (const auto& c : cases) EXPECT_EQ(Encoded(c.in), c.out) << c.in;
  // Split anywhere, the same bytes.
  for (const auto& c : cases) {
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      Utf8Codec codec;
      std::string wire;
      codec.Encode(c.in.substr(0, cut), wire);
      codec.Encode(c.in.substr(cut), wire);
      EXPECT_EQ(wire, c.out) << cut;
    }
  }
}

TEST(Utf8In, SplitAtEveryByteStoredAsCodePage437) {
  const std::string typed = "Jos\xC3\xA9 Garc\xC3\xAD" "a \xE2\x94\x80\xE2\x96\x88\x7f\r";
  const std::string stored = "Jos\x82 Garc\xA1" "a \xC4\xDB\x7f\r";
  for (size_t cut = 0; cut <= typed.size(); ++cut) {
    Utf8Codec codec;
    std::string data;
    codec.Decode(typed.substr(0, cut), data);
    codec.Decode(typed.substr(cut), data);
    EXPECT_EQ(data, stored) << cut;
  }
}

TEST(Utf8In, NoCodePage437FormOrNoUtf8IsDropped) {
  struct {
    std::string in, out;
  } const cases[] = {
      {"a\xE2\x82\xAC" "b", "ab"},            // the euro sign
      {"a\xF0\x9F\x98\x80" "b", "ab"},        // an emoji
      {"a\xC0\xAF" "b", "ab"},                // an overlong "/"
      {"a\xE0\x80\xAF" "b", "ab"},            // the same in three bytes
      {"a\xE0\x81\x81" "b", "ab"},            // an overlong "A"
      {"a\x80\xBF" "b", "ab"},                // stray continuation bytes
      {"a\xC3" "b", "ab"},                    // cut short by ASCII
      {"a\xC3\xC3\xA9", "a\x82"},             // cut short by a new character
      {"\xFF\xFE", ""},                       // no UTF-8 at all
      {"\xC2\xA0", "\xFF"},                   // no-break space
      {std::string("\x1b[A\x08\x00", 5), std::string("\x1b[A\x08\x00", 5)},  // controls as they come
  };
  for (const auto& c : cases) {
    Utf8Codec codec;
    std::string data;
    codec.Decode(c.in, data);
    EXPECT_EQ(data, c.out) << c.in;
  }
}

TEST(Utf8, EveryHighByteComesBack) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    Utf8Codec codec;
    std::string data;
    codec.Decode(Encoded(std::string(1, static_cast<char>(b))), data);
    EXPECT_EQ(data, std::string(1, static_cast<char>(b))) << b;
  }
}

TEST(Charset, Named) {
  EXPECT_EQ(CharsetNamed(nullptr), Charset::kCp437);
  EXPECT_EQ(CharsetNamed("cp437"), Charset::kCp437);
  EXPECT_EQ(CharsetNamed("utf8"), Charset::kUtf8);
  EXPECT_EQ(CharsetNamed("auto"), Charset::kAuto);
  EXPECT_EQ(CharsetNamed("UTF-8"), Charset::kCp437);
}

TEST(ProbeAnswer, TwoReportsDecide) {
  struct {
    std::string in;
    std::optional<Charset> answer;
    std::string left;
  } const cases[] = {
      {"\x1b[5;1R\x1b[5;2R", Charset::kUtf8, ""},
      {"\x1b[5;1R\x1b[5;3R", Charset::kCp437, ""},
      {"x\x1b[12;1Ry\x1b[12;2Rz", Charset::kUtf8, "xyz"},  // keys typed meanwhile stay
      {"\x1b[5;1R\x1b[5;", std::nullopt, "\x1b[5;1R\x1b[5;"},
      {"\x1b[5;1R", std::nullopt, "\x1b[5;1R"},
      {"\x1b[;1R\x1b[5R", std::nullopt, "\x1b[;1R\x1b[5R"},
  };
  for (const auto& c : cases) {
    std::string bytes = c.in;
    EXPECT_EQ(ProbeAnswer(bytes), c.answer) << c.in;
    EXPECT_EQ(bytes, c.left) << c.in;
  }
}

}  // namespace
}  // namespace gw
