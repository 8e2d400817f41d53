// The local keyboard's decoder. The input is a run of reads: a header byte
// gives the length of the read (low five bits, plus one) and the time since
// the one before (high three bits, in steps of 20 ms), then its bytes.
// Fed that way, every byte ends up in at most one key and nothing stays held
// once the wait is over; fed as reads that all come within the ESC wait, the
// keys are those of the bytes fed whole.
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/console/KeyDecoder.h"

namespace {

struct Read {
  std::string_view bytes;
  uint64_t gapMs;
};

std::vector<gw::BiosKey> Drain(gw::KeyDecoder& decoder, std::vector<gw::BiosKey> keys, uint64_t nowMs) {
  const std::vector<gw::BiosKey> rest = decoder.Settle(nowMs + gw::KeyDecoder::kEscWaitMs);
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

void Append(std::vector<gw::BiosKey>& keys, const std::vector<gw::BiosKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using gw::fuzz::Check;
  std::vector<Read> reads;
  std::string whole;
  for (size_t i = 0; i < size;) {
    const uint8_t header = data[i++];
    const size_t length = std::min<size_t>((header & 0x1F) + 1, size - i);
    reads.push_back({gw::fuzz::Bytes(data + i, length), (header >> 5) * uint64_t{20}});
    whole.append(reads.back().bytes);
    i += length;
  }

  gw::KeyDecoder timed;
  std::vector<gw::BiosKey> timedKeys;
  uint64_t now = 0;
  for (const Read& r : reads) Append(timedKeys, timed.Feed(r.bytes, now += r.gapMs));
  timedKeys = Drain(timed, std::move(timedKeys), now);
  Check(!timed.Waiting());
  Check(timedKeys.size() <= whole.size());

  gw::KeyDecoder atOnce;
  const std::vector<gw::BiosKey> wholeKeys = Drain(atOnce, atOnce.Feed(whole, 0), 0);

  // Reads 1 ms apart, all inside the ESC wait (the last ones share its last ms).
  gw::KeyDecoder close;
  std::vector<gw::BiosKey> closeKeys;
  now = 0;
  for (const Read& r : reads) {
    Append(closeKeys, close.Feed(r.bytes, now));
    now = std::min<uint64_t>(now + 1, gw::KeyDecoder::kEscWaitMs - 1);
  }
  closeKeys = Drain(close, std::move(closeKeys), now);
  Check(closeKeys == wholeKeys);
  return 0;
}
