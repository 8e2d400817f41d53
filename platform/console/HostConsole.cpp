#include "platform/console/HostConsole.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/Cp437.h"
#include "platform/console/KeyDecoder.h"
#include "platform/console/ScreenRenderer.h"
#include "platform/console/TerminalWriter.h"

namespace gw {

namespace {

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A PC's keyboard buffer holds 15 keys. A terminal is read only while the
// buffer has room, so a paste waits in the kernel instead of being cut off.
constexpr size_t kKeyBuffer = 15;
// The few keys by which a read may overfill it: held bytes that turn out to
// be no key come out as keys of their own.
constexpr size_t kKeySlack = 16;

// How many bytes may be read now with `held` keys in the buffer: at most one
// key a byte. The rest of a key already begun is read one byte at a time
// even into a full buffer (within the slack), so that a paste never splits
// ALT-H at the buffer's edge.
size_t Room(size_t held, const KeyDecoder& decoder) {
  if (held < kKeyBuffer) return kKeyBuffer - held;
  return decoder.Waiting() && held < kKeyBuffer + kKeySlack ? 1 : 0;
}

// A few reads at most of what `fd` has ready, through `decoder` into
// `keys`, as far as the key buffer (`held` keys in it) has room: a terminal
// pasting without end cannot hold the door. False once `fd` has hung up,
// closed or failed.
// `ready`: a poll has just found `fd` ready; one read then, and no poll.
bool ReadKeys(int fd, KeyDecoder& decoder, uint64_t now, size_t held, std::vector<BiosKey>& keys,
              bool ready = false) {
  for (int reads = 0; reads < (ready ? 1 : 8);) {
    const size_t room = Room(held + keys.size(), decoder);
    if (room == 0) return true;
    pollfd p{fd, POLLIN, static_cast<short>(ready ? POLLIN : 0)};
    const int found = ready ? 1 : poll(&p, 1, 0);
    if (found < 0 && errno == EINTR) continue;
    if (found <= 0) return true;
    if (p.revents & POLLIN) {
      char buf[512];
      const ssize_t n = read(fd, buf, std::min(room, sizeof buf));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n > 0) {
        const std::vector<BiosKey> got = decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), now);
        keys.insert(keys.end(), got.begin(), got.end());
        ++reads;
        continue;
      }
    }
    return false;
  }
  return true;
}

// A terminal sends ESC and the rest of an ALT key or a key sequence in one
// go. When only the ESC has been read, wait here the short while for the
// rest and take it as come at once, so that a door slow to poll again (a
// loaded machine) never splits ALT-H into ESC and "h".
bool ReadRestOfKey(int fd, KeyDecoder& decoder, uint64_t now, size_t held, std::vector<BiosKey>& keys) {
  if (fd < 0 || !decoder.Waiting() || Room(held + keys.size(), decoder) == 0) return true;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(KeyDecoder::kEscWaitMs)) <= 0) return true;
  return ReadKeys(fd, decoder, now, held, keys);
}

// Raw mode that stays sane: no echo, no line editing, no signals or flow
// control from keys, 8-bit bytes; output processing stays, so that a stray
// line feed still starts a line.
termios RawFrom(const termios& t) {
  termios raw = t;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Plain text as the door's own lines: a clear-screen and home at its very
// start are the door's; the rest shows as code page 437 lines, so that no
// outside byte (a path, a name) reaches the terminal as a control.
std::string PlainText(std::string_view text) {
  std::string out;
  for (const std::string_view lead : {std::string_view("\x1b[2J"), std::string_view("\x1b[H")}) {
    if (text.substr(0, lead.size()) == lead) {
      out += lead;
      text.remove_prefix(lead.size());
    }
  }
  return out + Cp437Lines(text);
}

bool IsBlank(const Cell& c) { return (c.ch == ' ' || c.ch == 0) && c.attr == 7; }

// Below the picture: under its last row that is not plain blank, and not
// above the cursor; reached by one more line at the bottom of the screen.
// Rows as a terminal of `size` shows them.
std::string BelowThePicture(const VideoSurface& screen, TermSize size) {
  int last = 0;
  for (int r = 1; r <= VideoSurface::kRows; ++r)
    for (int c = 1; c <= VideoSurface::kCols; ++c)
      if (!IsBlank(screen.At(r, c))) last = r;
  const int row = std::max(last + 1, screen.CursorRow());
  const int hidden = HiddenRows(size);
  std::string out = "\x1b[0m";
  if (row > VideoSurface::kRows) {
    out += "\x1b[" + std::to_string(VideoSurface::kRows - hidden) + ";1H\r\n";
  } else {
    out += "\x1b[" + std::to_string(std::max(1, row - hidden)) + ";1H";
  }
  return out + "\x1b[?25h";
}

// A terminal the surface is drawn on and keys come from: the one the door
// was started on, or the sysop's console socket. It keeps what it shows, so
// that a refresh sends only the changes; after a write it took only in part
// it gets the whole screen again.
struct Sink {
  explicit Sink(bool waitsToDrain) : waitsToDrain(waitsToDrain) {}

  const bool waitsToDrain;  // once stalled, nothing until it has drained (else it drops what it missed)
  int inFd = -1;            // -1 for none, or no more keys come
  int outFd = -1;           // -1 for none, or gone: the surface lives on in memory
  std::unique_ptr<TerminalWriter> out = std::make_unique<TerminalWriter>(-1);
  bool stalled = false;     // it took only part of the last write
  bool fullRedraw = true;   // what it shows is not known
  VideoSurface shown;       // what it shows
  TermSize size;            // its rows and columns, 80 x 25 when it cannot tell
  KeyDecoder decoder;

  // Keys from `keysFd`, the picture to `screenFd` (the descriptors stay the
  // caller's), drawn in full at the next refresh.
  void Attach(int keysFd, int screenFd) {
    out = std::make_unique<TerminalWriter>(screenFd);
    inFd = keysFd;
    outFd = screenFd;
    stalled = false;
    fullRedraw = true;
    decoder.Reset();
    Measure();
  }

  // Asks the terminal its size again; a new size is drawn afresh.
  void Measure() {
    winsize ws{};
    TermSize now;
    if (outFd >= 0 && ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      now.rows = ws.ws_row;
      now.cols = ws.ws_col;
    }
    if (now.rows == size.rows && now.cols == size.cols) return;
    size = now;
    fullRedraw = true;
  }

  // It took only part of a frame and owes the rest: the descriptor to watch
  // for room, -1 when nothing is owed.
  int OwedFd() const { return outFd >= 0 && stalled ? out->Fd() : -1; }

  // What it takes of `bytes` now; the rest comes later as a full redraw.
  // False once it is gone.
  bool Write(std::string_view bytes) {
    switch (out->Write(bytes)) {
      case TerminalWriter::Sent::kAll:
        return true;
      case TerminalWriter::Sent::kPart:
        stalled = true;
        fullRedraw = true;
        return true;
      case TerminalWriter::Sent::kFailed:
        break;
    }
    outFd = -1;
    return false;
  }

  // Brings it up to `screen`; `sent` is set when there were bytes to send.
  // False when nothing was drawn: it is gone, or has yet to drain.
  bool Draw(const VideoSurface& screen, bool& sent) {
    if (outFd < 0) return false;
    if (waitsToDrain && stalled && !out->Ready()) return false;
    stalled = false;
    const std::string bytes = fullRedraw ? RenderFull(screen, size) : RenderChanges(shown, screen, size);
    fullRedraw = false;
    if (!bytes.empty()) {
      sent = true;
      if (!Write(bytes)) return false;
    }
    if (!stalled) shown = screen;
    return true;
  }

  // The keys it has ready, when `read` (`ready`: a poll has just found it
  // ready) and the buffer holds `held`, and those that waiting has settled.
  std::vector<BiosKey> Keys(uint64_t now, bool read, bool ready, size_t held) {
    std::vector<BiosKey> got;
    if (read && inFd >= 0 &&
        !(ReadKeys(inFd, decoder, now, held, got, ready) && ReadRestOfKey(inFd, decoder, now, held, got)))
      inFd = -1;
    const std::vector<BiosKey> settled = decoder.Settle(now);
    got.insert(got.end(), settled.begin(), settled.end());
    return got;
  }
};

}  // namespace

struct HostConsole::State {
  int ttyFd = -1;  // the terminal whose mode is ours, -1 for none
  termios saved{};
  bool raw = false;
  TtyGuard* guard = nullptr;  // puts the terminal back at a fatal signal
  bool signalsArmed = false;
  bool suspended = false;
  bool drawn = false;       // something is on the terminal since the last hand-over
  uint64_t drawnAtMs = 0;   // when bytes last went to the terminal or the viewer
  bool putOff = false;      // a key check left the screen undrawn
  VideoSurface screen;
  VideoSurface framed;      // the screen as the last refresh found it
  bool everFramed = false;
  DescriptorPass* pass = nullptr;  // the wait loop's, when it reads the terminal
  Sink terminal{true};
  std::deque<BiosKey> keys;
  bool altShown = false;    // the first key is an ALT key the hot-key check has seen
  uint64_t taken = 0;       // keys taken from the buffer so far

  int viewerFd = -1;        // the attached viewer, -1 for none
  Sink viewer{false};       // a socket: a refresh is never held back for it

  // It hung up or failed (or none is attached).
  bool ViewerLost() const { return viewer.inFd < 0 || viewer.outFd < 0; }

  // Keys from the terminal and the viewer, each read when asked (`ready`:
  // a poll has just found it ready), and those that waiting has settled.
  void Take(bool readKeys, bool readViewer, bool ready) {
    const uint64_t now = NowMs();
    for (const BiosKey& k : terminal.Keys(now, readKeys, ready, keys.size())) keys.push_back(k);
    for (const BiosKey& k : viewer.Keys(now, readViewer && !ViewerLost(), ready, keys.size()))
      if (!(k.alt && k.scan == scan::kAltJ)) keys.push_back(k);
  }

  // The screen differs from what the last refresh found.
  bool Changed() const {
    return !everFramed || screen.CursorRow() != framed.CursorRow() || screen.CursorCol() != framed.CursorCol() ||
           std::memcmp(screen.Cells().data(), framed.Cells().data(), sizeof screen.Cells()) != 0;
  }

  void TakeRaw() {
    if (ttyFd < 0) return;
    const termios raw = RawFrom(saved);
    if (tcsetattr(ttyFd, TCSANOW, &raw) != 0) return;
    this->raw = true;
    // The leave sequence goes to the screen's terminal, without waiting.
    const int out = terminal.out->Fd();
    const int leaveFd = out >= 0 && isatty(out) ? out : ttyFd;
    signalsArmed = guard != nullptr && guard->Guard(GuardedTty::kConsole, ttyFd, saved, leaveFd);
  }

  void GiveBack() {
    if (drawn && terminal.outFd >= 0) {
      // A stalled terminal holds a frame cut short, its cursor hidden: that
      // goes, so that the leave sequence fits.
      if (terminal.stalled && isatty(terminal.out->Fd())) tcflush(terminal.out->Fd(), TCOFLUSH);
      terminal.Write(BelowThePicture(screen, terminal.size));
    }
    drawn = false;
    if (raw) tcsetattr(ttyFd, TCSANOW, &saved);
    raw = false;
    if (signalsArmed) guard->Unguard(GuardedTty::kConsole);
    signalsArmed = false;
  }
};

HostConsole::HostConsole(int inFd, int outFd, TtyGuard* guard) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.guard = guard;
  s.terminal.Attach(inFd, outFd);
  for (const int fd : {inFd, outFd}) {
    if (fd >= 0 && s.ttyFd < 0 && isatty(fd) && tcgetattr(fd, &s.saved) == 0) s.ttyFd = fd;
  }
  s.TakeRaw();
}

HostConsole::~HostConsole() {
  if (state_->putOff) Refresh();  // the last frame, left for later by RefreshSoon
  AttachViewer(-1);
  if (!state_->suspended) state_->GiveBack();
}

int HostConsole::InputFd() const {
  const State& s = *state_;
  return s.suspended || Room(s.keys.size(), s.terminal.decoder) == 0 ? -1 : s.terminal.inFd;
}

void HostConsole::Pump() {
  State& s = *state_;
  if (s.suspended) return;
  if (s.pass != nullptr) {
    s.pass->Look();
    return;
  }
  s.Take(true, true, false);
}

void HostConsole::PumpReady(bool keysReady, bool viewerReady) {
  State& s = *state_;
  if (s.suspended) return;
  s.Take(keysReady, viewerReady, true);
}

void HostConsole::UsePass(DescriptorPass* pass) { state_->pass = pass; }

void HostConsole::Changed() {
  if (state_->pass != nullptr) state_->pass->Changed();
}

bool HostConsole::FramePutOff() const { return state_->putOff; }

bool HostConsole::KeysWaiting() const { return !state_->keys.empty(); }

uint64_t HostConsole::KeysTaken() const { return state_->taken; }

bool HostConsole::HalfKey() const {
  return state_->terminal.decoder.Waiting() || state_->viewer.decoder.Waiting();
}

// Keys come in from the terminal only at Pump and when AltHeld is asked: the
// door asks AltHeld first in every poll (its hot-key check). An ALT key is
// given out only once that check has seen it at the front, so with several
// ALT keys read together each one meets the check in turn, and none is
// taken as a plain key by the prompt that asks next.
bool HostConsole::KeyAvailable() {
  const State& s = *state_;
  return !s.keys.empty() && (!s.keys.front().alt || s.altShown);
}

BiosKey HostConsole::TakeKey() {
  State& s = *state_;
  if (!KeyAvailable()) return BiosKey{};
  const BiosKey k = s.keys.front();
  s.keys.pop_front();
  s.altShown = false;
  ++s.taken;
  return k;
}

bool HostConsole::AltHeld() {
  Pump();
  State& s = *state_;
  s.altShown = !s.keys.empty() && s.keys.front().alt;
  return s.altShown;
}

VideoSurface& HostConsole::Screen() { return state_->screen; }

void HostConsole::RefreshSoon() {
  if (!state_->Changed()) return;
  if (NowMs() - state_->drawnAtMs < kFrameMs) {
    state_->putOff = true;
    return;
  }
  Refresh();
}

int HostConsole::MillisToFrame() const {
  const State& s = *state_;
  if (!s.putOff) return 0;
  const uint64_t since = NowMs() - s.drawnAtMs;
  return since < kFrameMs ? static_cast<int>(kFrameMs - since) : 0;
}

void HostConsole::Refresh() {
  State& s = *state_;
  if (s.suspended) return;
  s.putOff = false;
  s.framed = s.screen;
  s.everFramed = true;
  bool sent = false;
  if (!s.ViewerLost()) s.viewer.Draw(s.screen, sent);
  if (s.terminal.Draw(s.screen, sent)) s.drawn = true;
  if (!sent) return;
  Changed();
  s.drawnAtMs = NowMs();
}

void HostConsole::WritePlain(std::string_view text) {
  Sink& t = state_->terminal;
  if (t.outFd < 0) return;
  if (!t.stalled || t.out->Ready()) {
    t.stalled = false;
    t.Write(PlainText(text));
  }
  t.fullRedraw = true;  // the terminal no longer shows the surface
}

void HostConsole::Suspend() {
  State& s = *state_;
  if (s.suspended) return;
  if (s.putOff) Refresh();
  s.GiveBack();
  s.terminal.decoder.Reset();
  s.suspended = true;
  Changed();
}

void HostConsole::Resume() {
  State& s = *state_;
  if (!s.suspended) return;
  s.suspended = false;
  s.TakeRaw();
  s.terminal.Measure();  // the shell may have left it another size
  s.terminal.fullRedraw = true;
  s.viewer.fullRedraw = true;
  Changed();
}

void HostConsole::AttachViewer(int fd) {
  State& s = *state_;
  if (s.viewerFd >= 0 && !s.ViewerLost() && fd != s.viewerFd)
    s.viewer.out->Write(BelowThePicture(s.screen, s.viewer.size));
  s.viewerFd = fd;
  s.viewer.Attach(fd, fd);
  Changed();
}

int HostConsole::ViewerFd() const {
  const State& s = *state_;
  return s.suspended || s.ViewerLost() || Room(s.keys.size(), s.viewer.decoder) == 0 ? -1 : s.viewerFd;
}

int HostConsole::OwedFd() const {
  const State& s = *state_;
  if (s.suspended) return -1;
  const int fd = s.terminal.OwedFd();
  return fd >= 0 || s.ViewerLost() ? fd : s.viewer.OwedFd();
}

void HostConsole::Drained(short revents) {
  State& s = *state_;
  // Hung up or failed with no room: it will never drain, so stop drawing on it.
  if ((revents & POLLOUT) == 0 && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    Sink& owing = s.terminal.OwedFd() >= 0 ? s.terminal : s.viewer;
    owing.outFd = -1;
    return;
  }
  Refresh();
}

void HostConsole::Resized() {
  State& s = *state_;
  s.terminal.Measure();
  Refresh();
}

bool HostConsole::ViewerLost() const { return state_->viewerFd >= 0 && state_->ViewerLost(); }

}  // namespace gw
