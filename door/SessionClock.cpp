// The session clock and the inactivity timer, both in clock seconds of 18
// ticks, both correct across midnight.
#include <algorithm>
#include <charconv>
#include <climits>

#include "door/Door.h"

namespace gw {

namespace {
constexpr int32_t kTicksPerClockSecond = 18;
constexpr int32_t kClockSecondsPerDay = 87391;
// The longest idle wait when nothing else is due sooner.
constexpr int64_t kLongestWait = 3600;
}  // namespace

int32_t Door::Now() {
  return static_cast<int32_t>(platform_.Clock().Ticks() / kTicksPerClockSecond);
}

int32_t Door::Since(int32_t now, int32_t earlier) {
  int32_t d = now - earlier;
  if (d < 0) d += kClockSecondsPerDay;
  return d;
}

int32_t Door::TimeLeft() { return timeLimit_ - Since(Now(), sessionStart_); }

void Door::StartClock() {
  const int64_t limit =
      static_cast<int64_t>(ParseNumber(messages_[DoorMessage::kMinutesLeft])) * 60;
  // A hostile minute count must not overflow; a day is more than any call.
  timeLimit_ = static_cast<int32_t>(std::clamp<int64_t>(limit, INT32_MIN / 2, INT32_MAX / 2));
  sessionStart_ = Now() - 1;
}

namespace {
constexpr int64_t kNever = INT64_MAX;
// Seconds the warning comes before the inactivity hang-up.
constexpr int32_t kInactivityNotice = 30;

// The minutes the time field shows for the time left, and the clock seconds
// until it shows the next.
int32_t MinutesShown(int32_t left) { return left / 60 + 1; }
int64_t NextMinuteShownIn(int32_t left) { return left - 60 * (MinutesShown(left) - 1) + 1; }
}  // namespace

// In the order they are acted on. A rule of a wait is due only inside one.
const Door::TimedRule Door::kTimedRules[] = {
    {RuleScope::kCall,  // the time limit
     [](const Door&, const ClockReading& r) -> int64_t { return r.left; },
     [](Door& d) { d.TimeLimitExceeded(); }},
    {RuleScope::kCall,  // the low-time warning, once
     [](const Door& d, const ClockReading& r) -> int64_t {
       const int16_t lowTime = d.Setting(DoorSetting::kLowTimeSeconds);
       return lowTime > 0 && !d.warningGiven_ ? r.left - lowTime + 1 : kNever;
     },
     [](Door& d) {
       d.RingBell();
       d.PrintRaw("\r\n" + d.messages_[DoorMessage::kLowTimeWarning] + "\r\n");
       d.warningGiven_ = true;
     }},
    {RuleScope::kWait,  // the inactivity warning, once a wait
     [](const Door& d, const ClockReading& r) -> int64_t {
       const int16_t limit = d.Setting(DoorSetting::kInactivitySeconds);
       return d.activeWait_->warned ? kNever : limit - kInactivityNotice - r.idle + 1;
     },
     [](Door& d) {
       d.RingBell();
       d.PrintLine(d.messages_[DoorMessage::kInactivityWarning]);
       d.activeWait_->warned = true;
     }},
    {RuleScope::kWait,  // the inactivity hang-up
     [](const Door& d, const ClockReading& r) -> int64_t {
       return d.Setting(DoorSetting::kInactivitySeconds) - r.idle + 1;
     },
     [](Door& d) {
       d.PrintLine(d.messages_[DoorMessage::kInactivityHangUp]);
       d.TickPause(54);
       d.HangUp();
       d.DoorShutdown(Ending::kInactivity);
     }},
};

Door::ClockReading Door::ReadClock(int32_t now) const {
  return {timeLimit_ - Since(now, sessionStart_),
          activeWait_ != nullptr ? Since(now, activeWait_->start) : 0};
}

// All the rules of the scope see the same reading, taken before the first
// acts (a warning's print runs the clock again).
void Door::ActOnDueRules(RuleScope scope, const ClockReading& reading) {
  for (const TimedRule& rule : kTimedRules)
    if (rule.scope == scope && rule.dueIn(*this, reading) <= 0) rule.act(*this);
}

void Door::UpdateClock() {
  const ClockReading reading = ReadClock(Now());
  if (Setting(DoorSetting::kStatusLineShown) != 0) {
    if (Setting(DoorSetting::kClockRunning) == 1) {
      // At every print; the field is built again only when its minutes change.
      const int32_t minutes = MinutesShown(reading.left);
      if (minutes != timeFieldMinutes_) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, minutes).ptr;
        timeField_.assign(1, ' ');
        timeField_.append(digits, end);
        timeField_ += messages_[DoorMessage::kMinutesSuffix];
        timeFieldMinutes_ = minutes;
      }
      WriteStatus(25, 72, timeField_);
    } else {
      WriteStatus(25, 72, messages_[DoorMessage::kClockPaused]);
    }
  }
  ActOnDueRules(RuleScope::kCall, reading);
}

void Door::WaitForKey() {
  WaitState wait{Now(), false};
  WaitState* outer = activeWait_;
  activeWait_ = &wait;
  struct Restore {
    WaitState*& slot;
    WaitState* value;
    ~Restore() { slot = value; }
  } restore{activeWait_, outer};

  for (;;) {
    if (KeyWaiting() != 0) return;
    if (Setting(DoorSetting::kReleaseTimeSlices) == 1) ReleaseTimeSlice();
    PollHotKeys();
    UpdateClock();
    ActOnDueRules(RuleScope::kWait, ReadClock(Now()));
  }
}

// The first clock second at which the time field changes or a rule acts;
// the present one when a rule is due already (the sysop took a minute). A
// wait that would pass midnight ends there, where the clock seconds start
// again.
uint32_t Door::DueTick() {
  const int32_t now = Now();
  const ClockReading reading = ReadClock(now);
  int64_t wait = kLongestWait;
  const auto dueIn = [&wait](int64_t seconds) {
    wait = std::min(wait, std::max<int64_t>(seconds, 0));
  };
  if (reading.left > 0 && Setting(DoorSetting::kStatusLineShown) != 0 &&
      Setting(DoorSetting::kClockRunning) == 1)
    dueIn(NextMinuteShownIn(reading.left));
  for (const TimedRule& rule : kTimedRules)
    if (rule.scope == RuleScope::kCall || activeWait_ != nullptr) dueIn(rule.dueIn(*this, reading));
  const int64_t at = (now + wait) * kTicksPerClockSecond;
  return at < kTicksPerDay ? static_cast<uint32_t>(at) : 0;
}

void Door::StopClock() {
  UpdateClock();
  minutesNoted_ = MinutesShown(TimeLeft());
  settings_[DoorSetting::kClockRunning] = 0;
}

void Door::ResumeClock() {
  timeLimit_ = 60 * minutesNoted_ - 1;
  sessionStart_ = Now();
  UpdateClock();
  settings_[DoorSetting::kClockRunning] = 1;
}

void Door::TimeLimitExceeded() {
  WriteStatus(Setting(DoorSetting::kLastTextRow) + 1, 70,
              messages_[DoorMessage::kTimeExceededStatus]);
  RingBell();
  PrintRaw(messages_[DoorMessage::kTimeLimitExceeded]);
  HangUp();
  DoorShutdown(Ending::kTimeLimit);
}

void Door::TickPause(int ticks) {
  Flush();
  TickSource& clock = platform_.Clock();
  uint32_t last = clock.Ticks();
  int64_t passed = 0;
  while (passed < ticks) {
    platform_.NextDue(static_cast<uint32_t>((last + (ticks - passed)) % kTicksPerDay));
    platform_.Idle();
    const uint32_t now = clock.Ticks();
    // Ticks that passed during one idle wait all count, so a host that
    // oversleeps does not stretch the pause.
    passed += (now + kTicksPerDay - last) % kTicksPerDay;
    last = now;
  }
}

}  // namespace gw
