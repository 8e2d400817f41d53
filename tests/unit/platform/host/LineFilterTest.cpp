// The line's codecs as a chain of filters, and the caller's key sequences.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/CallerKeys.h"
#include "platform/host/Charset.h"
#include "platform/host/LineFilter.h"
#include "platform/host/Telnet.h"

namespace gw {
namespace {

std::string Keys(const std::string& in) {
  CallerKeys keys;
  std::string data, replies;
  keys.Decode(in, data, replies);
  EXPECT_EQ(replies, "");
  return data;
}

TEST(CallerKeys, CompleteSequencesAreDroppedEverythingElseStays) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"ab\x1b[Dc", "abc"},                 // cursor left
      {"\x1b[A\x1b[B\x1bOC\x1bOD", ""},     // arrows, normal and application mode
      {"x\x1b[1;5Cy", "xy"},                // ctrl-right, with parameters
      {"\x1b[15~\x1bOP\x1b[2 q", ""},       // F5, F1, an intermediate byte
      {"\x1b", "\x1b"},                     // a lone ESC clears the field
      {"ab\x1b", "ab\x1b"},
      {"\x1b[", "\x1b["},                   // not whole: as it came
      {"\x1b[12", "\x1b[12"},
      {"\x1bO", "\x1bO"},
      {"\x1bx\x1bj", "\x1bx\x1bj"},         // ESC before anything else
      {"\x1b[1;\x82", "\x1b[1;\x82"},       // a byte no sequence has
      {"\x1b\x1b[D", "\x1b"},
      {"[D", "[D"},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.in), c.out) << c.in + 1;
  std::string door;
  CallerKeys().Encode("\x1b[2J", door);
  EXPECT_EQ(door, "\x1b[2J");  // the door's own sequences pass
}

// Telnet at the wire, then UTF-8, then the keys: an arrow with a telnet
// command inside it is still an arrow, and the codec's answers go to the
// wire as they are.
TEST(LineChain, DecodesFromTheWireInwardAndEncodesOutward) {
  LineChain chain;
  chain.Add(std::make_unique<Telnet>());
  chain.Add(std::make_unique<Utf8Codec>());
  chain.Add(std::make_unique<CallerKeys>());
  std::string data, replies;
  chain.Decode("a\x1b[\xff\xf1" "D\xc3\xa9\xff\xfd\x18", data, replies);
  EXPECT_EQ(data, "a\x82");
  EXPECT_EQ(replies, "\xff\xfc\x18");  // WONT TERMINAL-TYPE
  std::string wire;
  chain.Encode("\x82\xff", wire);
  EXPECT_EQ(wire, "\xc3\xa9\xc2\xa0");  // é and the no-break space of code page 437
  data.clear();
  chain.Decode("\xc3\xa9", data, replies, 1);  // past the telnet codec
  EXPECT_EQ(data, "\x82");
}

}  // namespace
}  // namespace gw
