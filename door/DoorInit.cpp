// Framework start and end: DoorInit and DoorShutdown, and the probes of the
// machine the door runs on, answered for the host.
#include <cctype>

#include "door/Door.h"
#include "platform/Dos.h"

namespace gw {

namespace {
constexpr std::string_view kReset = "\x1b[0m";
}

void Door::DoorInit(const DoorMessageTable& messages, const DoorSettingTable& settings,
                    int& linkMode, int& flowCode, int& irq) {
  VideoSurface& screen = platform_.Console().Screen();
  screen.Clear(7);
  screen.SetCursor(1, 1);

  messages_ = messages;
  settings_ = settings;
  timeFieldMinutes_ = -1;

  DetectMultitasker();
  monoFlag_ = DetectVideoAdapter() <= 2;

  emulator_.emplace(screen, Setting(DoorSetting::kAvatarOnLocalScreen) != 0, monoFlag_,
                    Setting(DoorSetting::kLastTextRow));
  emulator_->ResetEmulator(1, 1, 80, 23);

  port_ = ParseNumber(messages_[DoorMessage::kCommPort]);
  emulation_ = ParseNumber(messages_[DoorMessage::kGraphicsMode]);

  if (port_ != 0 || platform_.Serial().LocalCallOnLine()) {
    localMode_ = false;
  } else {
    localMode_ = true;
    linkMode = kLinkLocal;
  }

  if (linkMode == kLinkFossil) {
    const bool answered = platform_.Serial().FossilProbe(port_);
    screen.Clear(7);
    if (!answered) linkMode = kLinkUart;
  }
  linkMode_ = linkMode;

  try {
    if (linkMode_ == kLinkLocal)
      LinkOpen(0, irq, 8, 0, 0, 0, 0, false);
    else
      LinkOpen(port_, irq, 8, 0, 0, 0, flowCode, linkMode_ == kLinkFossil);
  } catch (const DosError& e) {
    // Nothing has been sent yet and the sysop's terminal is still ours:
    // end cleanly, saying why, instead of running without a line.
    throw ProgramExit{0, std::string(kProgramName) + ": COM" + std::to_string(port_) +
                             " cannot be opened (error " + std::to_string(e.number) + ")",
                      Ending::kNoLine};
  }
  LinkSetCarrierWatch(1);
  if (linkMode_ == kLinkFossil) messages_[DoorMessage::kConnectSpeed] += " (Fossil)";

  StartClock();
  DrawStatusLine();
  PollHotKeys();
  ClearScreen();
  Flush();  // the first screen at once
}

void Door::DoorShutdown(Ending why) {
  if (emulation_ != 0) {
    LinkSend(kReset);
    emulator_->EmulateText(kReset);
  }
  VideoSurface& screen = platform_.Console().Screen();
  if (localMode_) {
    screen.SetCursor(1, 1);
    screen.Clear(7);
  } else {
    StatusMessage(messages_[DoorMessage::kReturningToBbs]);
  }
  if (linkMode_ == kLinkFossil || linkMode_ == kLinkUart) LinkClose();
  Flush();
  throw ProgramExit{0, {}, why};
}

int32_t Door::ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size()) return 0;
  uint32_t value = 0;
  if (text[i] == '&') {
    // "&H" and then hexadecimal digits; anything else ends the number.
    for (i += 2; i < text.size(); ++i) {
      const unsigned char c = text[i];
      if (!std::isxdigit(c)) break;
      value = value * 16 + (std::isdigit(c) ? c - '0' : (std::toupper(c) - 'A' + 10));
    }
    return static_cast<int32_t>(value);
  }
  bool negative = false;
  if (text[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// No DOS multitasker exists on the host: plain DOS, whose idle call is the
// platform's idle wait.
int Door::DetectMultitasker() { return 0; }

void Door::ReleaseTimeSlice() {
  Flush();
  platform_.NextDue(DueTick());
  platform_.Idle();
}

// The host's terminal shows colour: a VGA colour display, text at B800h.
int Door::DetectVideoAdapter() {
  if (videoAdapter_ < 0) videoAdapter_ = 7;
  return videoAdapter_;
}

}  // namespace gw
