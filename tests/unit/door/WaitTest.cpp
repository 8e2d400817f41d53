// Waits that sleep until the next thing due, and output gathered until the
// next key check, wait, pause or ending.
#include <map>
#include <set>

#include "DoorFixture.h"

namespace gw::test {
namespace {

// Notes, at each idle wait, what the caller has received and what the
// local screen shows, each new state with the tick it was first seen at.
class TimelinePlatform : public fake::FakePlatform {
 public:
  struct Change {
    uint32_t tick;
    std::string state;
  };
  std::vector<Change> changes;
  std::map<uint32_t, uint32_t> told;  // the tick said to be due, by the tick it was said at
  std::string State() const {
    std::string state = serial.sent;
    for (int r = 1; r <= VideoSurface::kRows; ++r) state += Row(r);
    return state;
  }
  void Idle() override {
    std::string state = State();
    if (changes.empty() || changes.back().state != state) changes.push_back({clock.ticks, state});
    if (due) told[clock.ticks] = *due;
    FakePlatform::Idle();
  }
};

struct Outcome {
  std::vector<TimelinePlatform::Change> changes;
  uint32_t endTick = 0;
  uint64_t idles = 0;
  std::vector<std::string> calls;
  int code = -1;
  std::map<uint32_t, uint32_t> told;
  std::string finalState;
};

struct Scenario {
  const char* name;
  const char* minutes;
  int inactivity;      // the inactivity seconds
  uint32_t startTick;
  bool chat;           // ALT-C waits at the start
  uint64_t mostIdles;  // when jumping to what is due
};

Outcome RunScenario(const Scenario& s, bool jump) {
  TimelinePlatform p;
  p.jumpToDue = jump;
  p.clock.ticks = s.startTick;
  Door door{p};
  DoorMessageTable messages = StandardMessages(true, "John Smith", "2400 Baud", "1", "1", s.minutes);
  DoorSettingTable settings = StandardSettings();
  settings[DoorSetting::kInactivitySeconds] = static_cast<int16_t>(s.inactivity);
  settings[DoorSetting::kChatLock] = 0;
  int linkMode = 0, flow = 2, irq = 0;
  if (s.chat) p.LocalScan(scan::kAltC, true);
  Outcome run;
  try {
    door.DoorInit(messages, settings, linkMode, flow, irq);
    door.WaitForKey();
  } catch (const ProgramExit& e) {
    run.code = e.code;
  }
  run.changes = p.changes;
  run.endTick = p.clock.ticks;
  run.idles = p.idles;
  run.calls = p.serial.calls;
  run.told = p.told;
  run.finalState = p.State();
  return run;
}

const Scenario kScenarios[] = {
    {"inactivity warning and hang-up", "60", 120, 18 * 3600, false, 8},
    {"minutes, low-time warning, time limit", "3", 600, 18 * 3600 + 7, false, 10},
    {"the same across midnight", "3", 600, kTicksPerDay - 18 * 70, false, 12},
    {"time limit during a chat", "2", 120, 18 * 3600, true, 10},
    {"inactivity just after midnight", "60", 120, kTicksPerDay - 5, false, 9},
};

// A tick at a time the door sees every moment; jumping to what it said is
// due, it must see each change at the same tick, with far fewer waits.
TEST(WaitTest, SleepingUntilWhatIsDueChangesNothingButTheWakeUps) {
  for (const Scenario& s : kScenarios) {
    const Outcome step = RunScenario(s, false);
    const Outcome jump = RunScenario(s, true);
    EXPECT_EQ(step.code, 0) << s.name;
    EXPECT_EQ(jump.code, step.code) << s.name;
    ASSERT_EQ(jump.changes.size(), step.changes.size()) << s.name;
    for (size_t i = 0; i < step.changes.size(); ++i) {
      EXPECT_EQ(jump.changes[i].tick, step.changes[i].tick) << s.name << ", change " << i;
      EXPECT_TRUE(jump.changes[i].state == step.changes[i].state) << s.name << ", change " << i;
    }
    EXPECT_EQ(jump.endTick, step.endTick) << s.name;
    EXPECT_EQ(jump.calls, step.calls) << s.name;
    EXPECT_GT(step.idles, 1000u) << s.name;
    EXPECT_LE(jump.idles, s.mostIdles) << s.name;
  }
}

// A tick at a time, each timed rule (the minute shown, the warnings, the
// endings) and each pause acts on the very tick the door said was due the
// tick before, and each tick it said was due brings a change: none acts
// before or after its due time. Midnight, where a wait ends, is no change.
TEST(WaitTest, EveryTimedRuleActsOnTheTickItWasSaidToBeDue) {
  for (const Scenario& s : kScenarios) {
    Outcome run = RunScenario(s, false);
    if (run.finalState != run.changes.back().state)
      run.changes.push_back({run.endTick, run.finalState});
    std::set<uint32_t> changed;
    for (size_t i = 1; i < run.changes.size(); ++i) {
      const uint32_t tick = run.changes[i].tick;
      changed.insert(tick);
      const auto before = run.told.find((tick + kTicksPerDay - 1) % kTicksPerDay);
      ASSERT_NE(before, run.told.end()) << s.name << ", change " << i;
      EXPECT_EQ(before->second, tick) << s.name << ", change " << i;
    }
    EXPECT_GE(changed.size(), 2u) << s.name;
    for (const auto& [at, due] : run.told) {
      if (due == 0) continue;
      EXPECT_TRUE(changed.count(due)) << s.name << ": told at " << at << " that " << due;
    }
  }
}

// The sysop's minute less, taken at the start of a wait, can make the
// low-time warning or the time limit due at once: a host that sleeps until
// what is due must not sleep past them.
TEST(WaitTest, ARuleTheSysopMakesDueActsAtOnce) {
  struct Case {
    const char* rule;
    const char* minutes;
    uint32_t secondsOn;  // before the minute less
    const char* says;
  } cases[] = {
      {"low-time warning", "3", 30, "Less than 2 minutes"},
      {"time limit", "2", 70, "Time Limit Exceeded"},
  };
  for (const Case& c : cases) {
    for (const bool jump : {false, true}) {
      TimelinePlatform p;
      p.jumpToDue = jump;
      Door door{p};
      DoorMessageTable m = StandardMessages(true, "John Smith", "2400 Baud", "1", "1", c.minutes);
      DoorSettingTable settings = StandardSettings();
      settings[DoorSetting::kInactivitySeconds] = 600;
      int linkMode = 0, flow = 2, irq = 0;
      door.DoorInit(m, settings, linkMode, flow, irq);
      p.clock.Advance(18 * c.secondsOn);
      const uint32_t pressed = p.clock.ticks;
      p.LocalScan(scan::kAltMinus, true);
      try {
        door.WaitForKey();
      } catch (const ProgramExit&) {
      }
      uint32_t said = 0;
      for (const auto& change : p.changes) {
        if (change.state.find(c.says) != std::string::npos) {
          said = change.tick;
          break;
        }
      }
      EXPECT_EQ(said, pressed + 1) << c.rule << (jump ? ", sleeping until due" : "");
    }
  }
}

// A chat inside a wait does not check the wait's inactivity rules, so they
// must not wake it either: past their time they would be due at once, over
// and over, and the chat would spin.
TEST(WaitTest, AChatInsideAWaitSleepsPastTheWaitsRules) {
  TimelinePlatform p;
  p.jumpToDue = true;
  Door door{p};
  DoorMessageTable m = StandardMessages(true, "John Smith", "2400 Baud", "1", "1", "600");
  DoorSettingTable settings = StandardSettings();
  settings[DoorSetting::kChatLock] = 0;
  int linkMode = 0, flow = 2, irq = 0;
  door.DoorInit(m, settings, linkMode, flow, irq);
  p.LocalScan(scan::kAltC, true, 1);
  p.LocalKey('\x1b', 3);  // the sysop ends the chat, hours later
  try {
    door.WaitForKey();
  } catch (const ProgramExit&) {
  }
  EXPECT_NE(p.serial.sent.find("Chat Mode Ended"), std::string::npos);
  EXPECT_NE(p.serial.sent.find("inactivity timeout, Hanging Up"), std::string::npos);
  for (const auto& [at, due] : p.told) {
    const uint32_t ahead = (due + kTicksPerDay - at) % kTicksPerDay;
    EXPECT_TRUE(ahead >= 1 && ahead <= kTicksPerDay / 2) << "told at " << at << " that " << due;
  }
}

TEST(WaitTest, PauseEndsOnItsTickWhenTheHostSleepsUntilIt) {
  for (const uint32_t start : {uint32_t{18 * 3600}, kTicksPerDay - 3}) {
    fake::FakePlatform p;
    p.jumpToDue = true;
    p.clock.ticks = start;
    Door door{p};
    door.TickPause(55);
    EXPECT_EQ(p.clock.ticks, (start + 55) % kTicksPerDay);
    EXPECT_EQ(p.idles, 1u);
  }
}

class GatherTest : public DoorTest {
 protected:
  void SetUp() override { Start("1", "1"); }
  void Print() {
    door.PrintLine("one");
    door.RingBell();
    door.PrintText("two");
  }
  static constexpr const char* kPrinted = "one\r\n\atwo";
};

TEST_F(GatherTest, OutputWaitsForTheNextKeyCheckWaitPauseOrEnding) {
  struct Case {
    const char* name;
    std::function<void(Door&)> then;
  } cases[] = {
      {"key check", [](Door& d) { d.KeyWaiting(); }},
      {"key read", [](Door& d) { d.ReadKey(); }},
      {"pause", [](Door& d) { d.TickPause(1); }},
      {"time slice", [](Door& d) { d.ReleaseTimeSlice(); }},
      {"flush", [](Door& d) { d.Flush(); }},
  };
  for (const Case& c : cases) {
    p.serial.sent.clear();
    p.serial.sends = 0;
    const int refreshes = p.console.refreshes;
    Print();
    EXPECT_EQ(p.serial.sent, "") << c.name;
    EXPECT_EQ(p.console.refreshes, refreshes) << c.name;
    c.then(door);
    EXPECT_EQ(p.serial.sent, kPrinted) << c.name;
    EXPECT_EQ(p.serial.sends, 1) << c.name;
    EXPECT_GT(p.console.refreshes, refreshes) << c.name;
    EXPECT_EQ(p.Row(1).substr(0, 3), "one") << c.name;
  }
}

TEST_F(GatherTest, EveryEndingSendsWhatIsGatheredFirst) {
  struct Case {
    const char* name;
    std::function<void(Door&)> end;
    const char* last;  // the last link call
  } cases[] = {
      {"shutdown", [](Door& d) { d.DoorShutdown(); }, "Close"},
      {"hang-up", [](Door& d) { d.HangUp(); }, "SetDtr 1"},
      {"line closed", [](Door& d) { d.LinkClose(); }, "Close"},
  };
  for (const Case& c : cases) {
    OwnDoor own;
    DoorMessageTable m = StandardMessages(true);
    m[DoorMessage::kCommPort] = "1";
    own.Start(m, StandardSettings(), true);
    own.door.PrintLine("one");
    own.door.RingBell();
    own.door.PrintText("two");
    try {
      c.end(own.door);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(own.p.serial.sent.substr(0, std::string_view(kPrinted).size()), kPrinted) << c.name;
    EXPECT_EQ(own.p.serial.calls.back(), c.last) << c.name;
  }
}

TEST_F(GatherTest, TheShellStartsOnlyOnceTheCallerHasItsMessage) {
  std::string atShell;
  p.process.duringShell = [&] { atShell = p.serial.sent; };
  p.serial.sent.clear();
  door.DosShell();
  EXPECT_EQ(atShell, "\r\n\r\n\x1b[31mThe Sysop has shelled to DOS...\r\n");
}

}  // namespace
}  // namespace gw::test
