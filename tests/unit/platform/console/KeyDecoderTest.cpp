#include "platform/console/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw {

// Keys in failure messages (found by argument-dependent lookup).
void PrintTo(const BiosKey& k, std::ostream* os) {
  *os << "{ch " << int(k.ch) << ", scan " << std::hex << int(k.scan) << std::dec
      << (k.alt ? ", alt" : "") << "}";
}

namespace {

using namespace std::string_literals;
using Keys = std::vector<BiosKey>;

BiosKey Alt(uint8_t scan) { return {0, scan, true}; }
BiosKey Ext(uint8_t scan) { return {0, scan, false}; }

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

const std::vector<Case> kCases = {
    {"Letters", "aZ", {{'a', 0x1E}, {'Z', 0x2C}}},
    {"DigitsAndSymbols", "1=-", {{'1', 0x02}, {'=', 0x0D}, {'-', 0x0C}}},
    {"EnterTabBackspace", "\r\t\b", {{0x0D, 0x1C}, {0x09, 0x0F}, {0x08, 0x0E}}},
    {"DeleteIsBackspace", "\x7f", {{0x08, 0x0E}}},
    {"ControlLetter", "\x03", {{0x03, 0x2E}}},
    {"HighByteAsItStands", "\xb0", {{0xB0, 0}}},
    {"Utf8BecomesCodePage437", "\xc3\xa9\xe2\x96\x91", {{0x82, 0}, {0xB0, 0}}},
    {"Utf8WithoutAPcGlyphIsDropped", "\xe2\x82\xac" "a", {{'a', 0x1E}}},
    {"OverlongUtf8IsNoKey", "\xe0\x81\x81" "a", {{'a', 0x1E}}},
    {"CursorKeysXterm", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(0x48), Ext(0x50), Ext(0x4D), Ext(0x4B)}},
    {"CursorKeysApplicationMode", "\x1bOA\x1bOD", {Ext(0x48), Ext(0x4B)}},
    {"HomeEnd", "\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~", {Ext(0x47), Ext(0x4F), Ext(0x47), Ext(0x47), Ext(0x4F)}},
    {"EditingKeys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(0x52), Ext(0x53), Ext(0x49), Ext(0x51)}},
    {"FunctionKeysVt", "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[24~", {Ext(0x3B), Ext(0x3E), Ext(0x3F), Ext(0x44), Ext(0x86)}},
    {"FunctionKeysRxvt", "\x1b[11~\x1b[12~", {Ext(0x3B), Ext(0x3C)}},
    {"FunctionKeysLinuxConsole", "\x1b[[A\x1b[[E", {Ext(0x3B), Ext(0x3F)}},
    {"ModifiedKeys", "\x1b[1;5C\x1b[1;3A\x1b[1;2P\x1b[5;5~", {Ext(0x74), Alt(0x98), Ext(0x54), Ext(0x84)}},
    {"ShiftTab", "\x1b[Z", {Ext(0x0F)}},
    {"UnknownSequencesAreDropped", "\x1b[200~x\x1b[99~", {{'x', 0x2D}}},
    {"AltLetters", "\x1bh\x1bx\x1br\x1bj\x1b" "c", {Alt(0x23), Alt(0x2D), Alt(0x13), Alt(0x24), Alt(0x2E)}},
    {"AltCapitalIsTheSameKey", "\x1bH", {Alt(0x23)}},
    {"AltMinusAndEquals", "\x1b-\x1b=\x1b_\x1b+", {Alt(0x82), Alt(0x83), Alt(0x82), Alt(0x83)}},
    {"AltDigits", "\x1b" "1\x1b" "0", {Alt(0x78), Alt(0x81)}},
    {"AltBackspaceAndEnter", "\x1b\x7f\x1b\r", {Alt(0x0E), Alt(0x1C)}},
    {"EscThenAControlByteIsTwoKeys", "\x1b\x01", {{0x1B, 0x01}, {0x01, 0x1E}}},
    {"TwoEscsAreAnEscAndAWait", "\x1b\x1b", {{0x1B, 0x01}}},
    {"EscBracketNotASequence", "\x1b[\x01", {Alt(0x1A), {0x01, 0x1E}}},
    {"NulIsCtrlTwo", "\0"s, {{0x00, 0x03}}},
};

class KeyDecoderCase : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderCase, GivesTheKeys) {
  KeyDecoder d;
  EXPECT_EQ(d.Feed(GetParam().bytes, 1000), GetParam().keys);
}

TEST_P(KeyDecoderCase, BytesOneByOneGiveTheSameKeys) {
  KeyDecoder d;
  Keys keys;
  for (const char c : GetParam().bytes) {
    const Keys got = d.Feed(std::string(1, c), 1000);
    keys.insert(keys.end(), got.begin(), got.end());
  }
  EXPECT_EQ(keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(Bytes, KeyDecoderCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoderWait, LoneEscIsEscOnceTheWaitIsOver) {
  KeyDecoder d;
  EXPECT_TRUE(d.Feed("\x1b", 1000).empty());
  EXPECT_TRUE(d.Waiting());
  EXPECT_TRUE(d.Settle(1000 + KeyDecoder::kEscWaitMs - 1).empty());
  EXPECT_EQ(d.Settle(1000 + KeyDecoder::kEscWaitMs), (Keys{{0x1B, 0x01}}));
  EXPECT_FALSE(d.Waiting());
}

TEST(KeyDecoderWait, KeyWithinTheWaitIsAlt) {
  KeyDecoder d;
  EXPECT_TRUE(d.Feed("\x1b", 1000).empty());
  EXPECT_EQ(d.Feed("x", 1000 + KeyDecoder::kEscWaitMs - 1), Keys{Alt(0x2D)});
}

TEST(KeyDecoderWait, KeyAfterTheWaitIsAKeyOfItsOwn) {
  KeyDecoder d;
  EXPECT_TRUE(d.Feed("\x1b", 1000).empty());
  EXPECT_EQ(d.Feed("x", 1000 + KeyDecoder::kEscWaitMs), (Keys{{0x1B, 0x01}, {'x', 0x2D}}));
}

TEST(KeyDecoderWait, CutOffSequenceSettlesAsAltAndKeys) {
  KeyDecoder d;
  EXPECT_TRUE(d.Feed("\x1b[1;", 1000).empty());
  EXPECT_EQ(d.Settle(2000), (Keys{Alt(0x1A), {'1', 0x02}, {';', 0x27}}));
  EXPECT_TRUE(d.Feed("\x1bO", 3000).empty());
  EXPECT_EQ(d.Settle(4000), Keys{Alt(0x18)});  // ALT-O typed alone
}

TEST(KeyDecoderWait, ResetForgetsAHalfKey) {
  KeyDecoder d;
  EXPECT_TRUE(d.Feed("\x1b[", 1000).empty());
  d.Reset();
  EXPECT_EQ(d.Feed("A", 1001), (Keys{{'A', 0x1E}}));
}

}  // namespace
}  // namespace gw
