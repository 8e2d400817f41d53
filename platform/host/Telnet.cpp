#include "platform/host/Telnet.h"

namespace gw {

using namespace telnet;

namespace {

bool OursAgreed(uint8_t option) {
  return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}
bool TheirsAgreed(uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

void Put(std::string& wire, uint8_t verb, uint8_t option) {
  wire += static_cast<char>(kIac);
  wire += static_cast<char>(verb);
  wire += static_cast<char>(option);
}

}  // namespace

void Telnet::Offers(std::string& wire) {
  for (const uint8_t option : {kBinary, kEcho, kSuppressGoAhead}) {
    if (us_[option] != Q::kNo) continue;
    us_[option] = Q::kWantYes;
    Put(wire, kWill, option);
  }
  for (const uint8_t option : {kBinary, kSuppressGoAhead}) {
    if (him_[option] != Q::kNo) continue;
    him_[option] = Q::kWantYes;
    Put(wire, kDo, option);
  }
}

void Telnet::Decode(std::string_view in, std::string& data, std::string& replies) {
  for (const char c : in) {
    const auto b = static_cast<uint8_t>(c);
    switch (state_) {
      case State::kData:  // the caller's bytes, CR NUL and CR LF as CR
        if (b == kIac) {
          state_ = State::kCommand;
        } else if (afterCr_ && (b == 0 || b == '\n')) {
          afterCr_ = false;
        } else {
          data += c;
          afterCr_ = b == '\r';
        }
        break;
      case State::kCommand:  // IAC x
        Command(b, data);
        break;
      case State::kOption:  // IAC WILL/WONT/DO/DONT option
        Negotiate(verb_, b, replies);
        state_ = State::kData;
        break;
      case State::kSub:  // IAC SB ...: nothing the door agreed to needs one
        if (b == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:  // IAC SE ends it, IAC IAC is its data
        if (b == kSe)
          state_ = State::kData;
        else if (b == kIac)
          state_ = State::kSub;
        else
          Command(b, data);  // a command cuts an unterminated subnegotiation short
        break;
    }
  }
}

void Telnet::Command(uint8_t b, std::string& data) {
  if (b == kIac) {
    data += static_cast<char>(kIac);
    afterCr_ = false;
    state_ = State::kData;
  } else if (b >= kWill) {
    verb_ = b;
    state_ = State::kOption;
  } else if (b == kSb) {
    state_ = State::kSub;
  } else {
    state_ = State::kData;  // NOP, GA, AYT, IP, BRK ...: nothing for the door
  }
}

void Telnet::Negotiate(uint8_t verb, uint8_t option, std::string& replies) {
  const bool forUs = verb == kDo || verb == kDont;
  const bool enable = verb == kDo || verb == kWill;
  Q& q = forUs ? us_[option] : him_[option];
  const bool agreed = forUs ? OursAgreed(option) : TheirsAgreed(option);
  const uint8_t yes = forUs ? kWill : kDo;
  const uint8_t no = forUs ? kWont : kDont;
  uint8_t& answers = forUs ? usAnswers_[option] : himAnswers_[option];
  auto answer = [&](uint8_t reply) {
    if (answers == kMaxAnswers) return;
    ++answers;
    Put(replies, reply, option);
  };
  switch (q) {
    case Q::kNo:  // a request from the caller's end
      if (!enable) break;  // already off
      if (agreed) q = Q::kYes;
      answer(agreed ? yes : no);
      break;
    case Q::kYes:
      if (enable) break;  // already on
      q = Q::kNo;  // turning an option off must be accepted
      answer(no);
      break;
    case Q::kWantYes:  // the answer to the door's request: not answered
      q = enable ? Q::kYes : Q::kNo;
      break;
  }
}

void Telnet::Encode(std::string_view out, std::string& wire) {
  for (const char c : out) {
    wire += c;
    if (static_cast<uint8_t>(c) == kIac) wire += c;
  }
}

}  // namespace gw
