#include "platform/host/Telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw {
namespace {

using namespace telnet;

std::string Iac(uint8_t verb, uint8_t option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}
std::string Iac(uint8_t command) { return {static_cast<char>(kIac), static_cast<char>(command)}; }

constexpr uint8_t kTerminalType = 24;
constexpr uint8_t kWindowSize = 31;
constexpr uint8_t kNop = 241;
constexpr uint8_t kGoAhead = 249;
constexpr uint8_t kInterrupt = 244;

struct DecodeCase {
  const char* name;
  std::string in;
  std::string data;
  std::string replies;
};

std::vector<DecodeCase> DecodeCases() {
  const std::string sb = Iac(kSb);
  const std::string se = Iac(kSe);
  return {
      {"plain text", "hello", "hello", ""},
      {"IAC IAC is 255", "a\xff\xff" "b", "a\xff" "b", ""},
      {"CR NUL is CR", std::string("a\r\0b", 4), "a\rb", ""},
      {"CR LF is CR", "a\r\nb", "a\rb", ""},
      {"CR CR LF", "\r\r\n", "\r\r", ""},
      {"CR then a byte", "\rx", "\rx", ""},
      {"LF and NUL alone stay", std::string("a\n\0b", 4), std::string("a\n\0b", 4), ""},
      {"CR, a command, LF", "\r" + Iac(kNop) + "\n", "\r", ""},
      {"CR IAC IAC", "\r\xff\xff", "\r\xff", ""},
      {"two-byte commands", "a" + Iac(kNop) + "b" + Iac(kGoAhead) + Iac(kInterrupt) + "c", "abc", ""},
      {"subnegotiation", "a" + sb + "\x18\x00xterm" + se + "b", "ab", ""},
      {"IAC IAC inside a subnegotiation", sb + "\x1f\xff\xff\x00" + se + "z", "z", ""},
      {"subnegotiation cut short by a command", sb + "\x18x" + Iac(kDo, kTerminalType) + "q", "q",
       Iac(kWont, kTerminalType)},
      {"DO terminal type refused", Iac(kDo, kTerminalType), "", Iac(kWont, kTerminalType)},
      {"WILL window size refused", Iac(kWill, kWindowSize), "", Iac(kDont, kWindowSize)},
      {"DO ECHO agreed", Iac(kDo, kEcho), "", Iac(kWill, kEcho)},
      {"WILL ECHO refused", Iac(kWill, kEcho), "", Iac(kDont, kEcho)},
      {"binary both ways", Iac(kDo, kBinary) + Iac(kWill, kBinary), "", Iac(kWill, kBinary) + Iac(kDo, kBinary)},
      {"go-ahead suppressed both ways", Iac(kDo, kSuppressGoAhead) + Iac(kWill, kSuppressGoAhead), "",
       Iac(kWill, kSuppressGoAhead) + Iac(kDo, kSuppressGoAhead)},
      {"a repeated request is answered once", Iac(kDo, kEcho) + Iac(kDo, kEcho), "", Iac(kWill, kEcho)},
      {"turning off what is off", Iac(kWont, kWindowSize) + Iac(kDont, kTerminalType), "", ""},
      {"on, then off again", Iac(kDo, kEcho) + Iac(kDont, kEcho), "", Iac(kWill, kEcho) + Iac(kWont, kEcho)},
      {"commands among data", "x" + Iac(kDo, kTerminalType) + "y\xff\xff" + "z", "xy\xffz",
       Iac(kWont, kTerminalType)},
  };
}

// Whole, one byte at a time, and in two pieces at every point: the state
// carried between reads must give the same result.
TEST(Telnet, DecodesWholeAndInPieces) {
  for (const DecodeCase& c : DecodeCases()) {
    std::vector<std::vector<size_t>> splits = {{}, {}};
    for (size_t i = 1; i < c.in.size(); ++i) splits[1].push_back(i);
    for (size_t i = 1; i < c.in.size(); ++i) splits.push_back({i});
    for (const auto& cuts : splits) {
      Telnet codec;
      std::string data, replies;
      size_t from = 0;
      for (const size_t cut : cuts) {
        codec.Decode(std::string_view(c.in).substr(from, cut - from), data, replies);
        from = cut;
      }
      codec.Decode(std::string_view(c.in).substr(from), data, replies);
      EXPECT_EQ(data, c.data) << c.name << " in " << cuts.size() + 1 << " pieces";
      EXPECT_EQ(replies, c.replies) << c.name << " in " << cuts.size() + 1 << " pieces";
    }
  }
}

TEST(Telnet, EncodeDoublesIacAndDecodesBackToEveryByte) {
  std::string wire;
  Telnet encoder;
  encoder.Encode("a\xff" "b", wire);
  EXPECT_EQ(wire, "a\xff\xff" "b");

  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  wire.clear();
  encoder.Encode(all, wire);
  Telnet codec;
  std::string data, replies;
  codec.Decode(wire, data, replies);
  EXPECT_EQ(data, all);
  EXPECT_EQ(replies, "");
}

TEST(Telnet, AnswersToTheDoorsOffersAreNotAnswered) {
  Telnet codec;
  std::string offers;
  codec.Offers(offers);
  EXPECT_EQ(offers, Iac(kWill, kBinary) + Iac(kWill, kEcho) + Iac(kWill, kSuppressGoAhead) +
                        Iac(kDo, kBinary) + Iac(kDo, kSuppressGoAhead));
  std::string again;
  codec.Offers(again);
  EXPECT_EQ(again, "");

  std::string data, replies;
  codec.Decode(Iac(kDo, kBinary) + Iac(kDont, kEcho) + Iac(kDo, kSuppressGoAhead) + Iac(kWill, kBinary) +
                   Iac(kWont, kSuppressGoAhead),
               data, replies);
  EXPECT_EQ(replies, "");
  EXPECT_TRUE(codec.Ours(kBinary));
  EXPECT_FALSE(codec.Ours(kEcho));
  EXPECT_TRUE(codec.Theirs(kBinary));
  EXPECT_FALSE(codec.Theirs(kSuppressGoAhead));
  // A refused offer can still be asked for later.
  codec.Decode(Iac(kDo, kEcho), data, replies);
  EXPECT_EQ(replies, Iac(kWill, kEcho));
}

// An end that contradicts every message it gets: the conversation with the
// door still falls silent, because the door never answers an answer.
std::string Contrary(std::string_view wire) {
  std::string out;
  for (size_t i = 0; i + 2 < wire.size(); i += 3) {
    const auto verb = static_cast<uint8_t>(wire[i + 1]);
    const auto option = static_cast<uint8_t>(wire[i + 2]);
    const uint8_t opposite = verb == kWill ? kDont : verb == kWont ? kDo : verb == kDo ? kWont : kWill;
    out += Iac(opposite, option);
  }
  return out;
}

TEST(Telnet, NegotiationWithAContraryEndFallsSilent) {
  Telnet door;
  std::string toCaller;
  door.Offers(toCaller);
  // The caller's end asks for an option the door refuses, and for one it
  // agrees to and then takes back every time.
  std::string toDoor = Iac(kDo, kTerminalType) + Iac(kDo, kEcho);
  int rounds = 0;
  for (; rounds < 100 && !(toCaller.empty() && toDoor.empty()); ++rounds) {
    toDoor += Contrary(toCaller);
    std::string data;
    toCaller.clear();
    door.Decode(toDoor, data, toCaller);
    toDoor.clear();
  }
  EXPECT_LT(rounds, 100);
}

}  // namespace
}  // namespace gw
