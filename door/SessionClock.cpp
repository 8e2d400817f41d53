// The session clock and the inactivity timer, both in clock seconds of 18
// ticks, both correct across midnight.
#include <algorithm>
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

void Door::UpdateClock() {
  const int32_t left = TimeLeft();
  if (Setting(DoorSetting::kStatusLineShown) != 0) {
    const std::string field =
        Setting(DoorSetting::kClockRunning) == 1
            ? " " + std::to_string(left / 60 + 1) + messages_[DoorMessage::kMinutesSuffix]
            : messages_[DoorMessage::kClockPaused];
    WriteStatus(25, 72, field);
  }
  if (left <= 0) TimeLimitExceeded();
  const int16_t lowTime = Setting(DoorSetting::kLowTimeSeconds);
  if (lowTime > left && lowTime > 0 && !warningGiven_) {
    RingBell();
    PrintRaw("\r\n" + messages_[DoorMessage::kLowTimeWarning] + "\r\n");
    warningGiven_ = true;
  }
}

void Door::WaitForKey() {
  int32_t waitStart = Now();
  bool warned = false;
  int32_t* outer = activeWaitStart_;
  activeWaitStart_ = &waitStart;
  struct Restore {
    int32_t*& slot;
    int32_t* value;
    ~Restore() { slot = value; }
  } restore{activeWaitStart_, outer};

  for (;;) {
    if (KeyWaiting() != 0) return;
    if (Setting(DoorSetting::kReleaseTimeSlices) == 1) ReleaseTimeSlice();
    PollHotKeys();
    UpdateClock();
    const int32_t idle = Since(Now(), waitStart);
    if (idle > Setting(DoorSetting::kInactivitySeconds) - 30 && !warned) {
      RingBell();
      PrintLine(messages_[DoorMessage::kInactivityWarning]);
      warned = true;
    }
    if (idle > Setting(DoorSetting::kInactivitySeconds)) {
      PrintLine(messages_[DoorMessage::kInactivityHangUp]);
      TickPause(54);
      HangUp();
      DoorShutdown(Ending::kInactivity);
    }
  }
}

// Each moment is the first clock second at which its test in UpdateClock or
// WaitForKey comes true. A wait that would pass midnight ends there, where
// the clock seconds start again.
uint32_t Door::DueTick() {
  const uint32_t ticks = platform_.Clock().Ticks();
  const int32_t now = static_cast<int32_t>(ticks / kTicksPerClockSecond);
  int64_t wait = kLongestWait;
  const auto dueIn = [&wait](int64_t seconds) {
    if (seconds >= 1) wait = std::min(wait, seconds);
  };
  const int64_t left = timeLimit_ - Since(now, sessionStart_);
  dueIn(left);  // the time limit
  const bool minuteShown =
      Setting(DoorSetting::kStatusLineShown) != 0 && Setting(DoorSetting::kClockRunning) == 1;
  const int16_t lowTime = Setting(DoorSetting::kLowTimeSeconds);
  if (left > 0 && minuteShown) dueIn(left % 60 + 1);              // the minute shown
  if (lowTime > 0 && !warningGiven_) dueIn(left - lowTime + 1);  // the low-time warning
  if (activeWaitStart_ != nullptr) {
    const int64_t idle = Since(now, *activeWaitStart_);
    const int16_t limit = Setting(DoorSetting::kInactivitySeconds);
    dueIn(limit - 30 - idle + 1);  // the inactivity warning
    dueIn(limit - idle + 1);       // and the hang-up
  }
  const int64_t at = (now + wait) * kTicksPerClockSecond;
  return at < kTicksPerDay ? static_cast<uint32_t>(at) : 0;
}

void Door::StopClock() {
  UpdateClock();
  minutesNoted_ = TimeLeft() / 60 + 1;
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
