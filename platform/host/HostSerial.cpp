#include "platform/host/HostSerial.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/Dos.h"
#include "platform/WriteAll.h"
#include "platform/host/CallerKeys.h"

namespace gw {

namespace {

constexpr size_t kBufferCap = 64 * 1024;
constexpr int kWaitSliceMs = 50;

// Telnet answers waiting for the line beyond this are dropped: a caller
// who floods requests without reading cannot make the door hold more.
constexpr size_t kRepliesCap = 3 * 1024;

}  // namespace

HostSerial::HostSerial(HostSignals& signals, const HostConfig& config, int stallMs, int probeMs,
                       LineCheck accept)
    : signals_(signals), config_(config), accept_(std::move(accept)), stallMs_(stallMs), probeMs_(probeMs) {}

HostSerial::~HostSerial() { Close(); }

bool HostSerial::FossilProbe(int port) {
  return NamePort(port, config_.PortValue(port)).kind != PortName::Kind::kDevice;
}

void HostSerial::Open(int port, int flowCode, bool /*useFossil*/) {
  Close();
  if (config_.unusable.count(port) != 0) RaiseLineError(EBADF);
  // The name decides the driver: an inherited connection is used as it is
  // even when the UART driver was asked for (its pass-through to FOSSIL).
  const PortName name = NamePort(port, config_.PortValue(port));
  switch (name.kind) {
    case PortName::Kind::kDevice: line_ = OpenTtyDevice(name.path, flowCode); break;
    case PortName::Kind::kTcp: line_ = ConnectTcp(name.host, name.service, kConnectMs); break;
    case PortName::Kind::kStdio: line_ = TakeHandedLine(0, 1, signals_); break;
    case PortName::Kind::kDescriptor: line_ = TakeHandedLine(name.fd, name.fd, signals_); break;
  }
  if (accept_ && !accept_(line_->InFd(), line_->OutFd())) {
    line_->Close();
    line_.reset();
    RaiseLineError(EBUSY);
  }
  line_->Begin();
  open_ = true;
  lost_ = false;
  stalled_ = false;
  buffer_.clear();
  head_ = 0;
  chain_.Clear();
  replies_.clear();
  if (name.telnet) {
    auto telnet = std::make_unique<Telnet>();
    telnet->Offers(replies_);
    chain_.Add(std::move(telnet));
    SendReplies();
  }
  // The probe and its answer pass the telnet codec only; what the caller
  // typed meanwhile goes through the rest of the chain once it is whole.
  const size_t wireStages = chain_.Size();
  Charset charset = CharsetNamed(config_.charset ? config_.charset->c_str() : nullptr);
  if (charset == Charset::kAuto) charset = AskCharset();
  if (charset == Charset::kUtf8) chain_.Add(std::make_unique<Utf8Codec>());
  chain_.Add(std::make_unique<CallerKeys>());
  const std::string typed(buffer_.begin() + static_cast<std::ptrdiff_t>(head_), buffer_.end());
  buffer_.clear();
  head_ = 0;
  Receive(typed, wireStages);
}

Charset HostSerial::AskCharset() {
  Send(kProbe);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(probeMs_);
  for (;;) {
    // What came since the probe; the caller's keys among it stay theirs.
    std::string pending(buffer_.begin() + static_cast<std::ptrdiff_t>(head_), buffer_.end());
    const std::optional<Charset> answer = ProbeAnswer(pending);
    if (answer) {
      buffer_.assign(pending.begin(), pending.end());
      head_ = 0;
      Send(kProbeErase);
      return *answer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || lost_) return Charset::kCp437;
    struct pollfd p {line_->InFd(), POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kWaitSliceMs)));
    Pump();
  }
}

void HostSerial::Receive(std::string_view data, size_t from) {
  decoded_.clear();
  answers_.clear();
  chain_.Decode(data, decoded_, answers_, from);
  buffer_.insert(buffer_.end(), decoded_.begin(), decoded_.end());
  if (answers_.empty()) return;
  if (replies_.size() < kRepliesCap) replies_ += answers_;
  SendReplies();
}

void HostSerial::SetCarrierWatch(int mode) { carrierWatch_ = mode; }

bool HostSerial::LineLost() { return lost_ || line_->CarrierDown(); }

bool HostSerial::CarrierLost() {
  if (!open_) return false;
  if (signals_.Seen()) return true;
  Look();
  return signals_.Seen() || LineLost();
}

void HostSerial::Look() {
  if (pass_ != nullptr) {
    pass_->Look();
    return;
  }
  signals_.Caught();
  Pump();
}

int HostSerial::InputFd() const {
  if (!open_ || lost_ || buffer_.size() - head_ >= kBufferCap) return -1;
  return line_->InFd();
}

size_t HostSerial::Pump(short revents) {
  if (!open_ || lost_ || line_->InFd() < 0) return 0;
  const size_t room = kBufferCap - (buffer_.size() - head_);
  if (room == 0) return 0;
  struct pollfd p {line_->InFd(), POLLIN, revents};
  if (revents == 0 && poll(&p, 1, 0) <= 0) return 0;
  if (p.revents & POLLNVAL) {
    lost_ = true;
    return 0;
  }
  uint8_t chunk[4096];
  const ssize_t got = line_->Read(chunk, std::min(room, sizeof chunk));
  if (got > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
    // Decoding only ever shortens the bytes, so the buffer's cap holds.
    Receive(std::string_view(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got)));
    return static_cast<size_t>(got);
  }
  if (got == 0) {
    if (line_->EndIsGone(p.revents)) lost_ = true;
    return 0;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) lost_ = true;
  return 0;
}

bool HostSerial::CharReady() {
  if (!open_) return false;
  if (head_ == buffer_.size()) Look();
  return head_ < buffer_.size();
}

uint8_t HostSerial::ReadChar() {
  if (!CharReady()) return 0;
  const uint8_t c = buffer_[head_++];
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  }
  return c;
}

void HostSerial::SendReplies() {
  // One try without waiting: what the line does not take now goes out
  // before the door's next text.
  if (replies_.empty() || line_->OutFd() < 0 || lost_) return;
  const Written w = WriteLoop(
      replies_, [this](const char* data, size_t size, size_t) { return line_->Write(data, size); }, StopWhenFull);
  replies_.erase(0, w.done);
}

void HostSerial::Send(std::string_view bytes) {
  if (!open_ || bytes.empty() || line_->OutFd() < 0) return;
  if (carrierWatch_ == 1 && LineLost()) return;
  // Telnet answers still owed go out first.
  wire_.swap(replies_);
  replies_.clear();
  chain_.Encode(bytes, wire_);
  SendWire(wire_);
  wire_.clear();
}

void HostSerial::SendWire(std::string_view bytes) {
  if (stalled_) {
    // The line took nothing for a whole wait: drop until it drains again.
    if (!line_->WaitWritable(0)) return;
    stalled_ = false;
  }
  using Clock = std::chrono::steady_clock;
  const auto stall = std::chrono::milliseconds(stallMs_);
  Clock::time_point deadline{};
  size_t progress = 0;
  bool waited = false;
  bool carrierGone = false;
  // A line that takes nothing for stallMs_ stalls the send; any progress
  // gives it the whole wait again. The clock is read only once the line is
  // full: most sends fit at once. An ending signal is a lost carrier here
  // too: a caller who reads a byte now and then cannot keep the door from
  // ending.
  const auto waitForRoom = [&](size_t done) {
    if (carrierWatch_ == 1 && signals_.Seen()) {
      carrierGone = true;
      return false;
    }
    if (!waited || done != progress) {
      progress = done;
      waited = true;
      deadline = Clock::now() + stall;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    line_->WaitWritable(static_cast<int>(std::min<int64_t>(left, kWaitSliceMs)));
    carrierGone = carrierWatch_ == 1 && (LineLost() || signals_.Caught());
    return !carrierGone;
  };
  const Written w = WriteLoop(
      bytes, [this](const char* data, size_t size, size_t) { return line_->Write(data, size); }, waitForRoom);
  if (w.end == Written::End::kWouldBlock && !carrierGone) stalled_ = true;
  if (w.end == Written::End::kFailed) lost_ = true;  // EPIPE, ECONNRESET, EIO: the line is gone
}

void HostSerial::FlushInput() {
  if (!open_) return;
  buffer_.clear();
  head_ = 0;
  line_->FlushInput();
  // What has arrived already is dropped too, within reason.
  for (size_t total = 0; total < kBufferCap;) {
    const size_t n = Pump();
    if (n == 0) break;
    total += n;
    buffer_.clear();
    head_ = 0;
  }
}

void HostSerial::FlushOutput() {
  if (open_) line_->FlushOutput();
}

void HostSerial::SetDtr(bool on) {
  if (!open_) return;
  if (line_->ModemLines()) {
    line_->SetDtr(on);
    return;
  }
  // Without a DTR line, dropping it cuts the connection; raising it again
  // cannot bring the call back.
  if (on) return;
  line_->Cut();
  lost_ = true;
}

std::vector<int> HostSerial::LineFds() const { return open_ ? line_->Fds() : std::vector<int>{}; }

void HostSerial::HandBack() {
  if (open_) line_->HandBack();
}

void HostSerial::TakeBack() {
  if (open_) line_->TakeBack();
}

void HostSerial::Close() {
  if (!open_) return;
  line_->Close();
  line_.reset();
  open_ = false;
  buffer_.clear();
  head_ = 0;
  chain_.Clear();
  replies_.clear();
}

}  // namespace gw
