// The caller's UTF-8 codec. The input is a run of reads, as for the key
// decoder: a header byte gives the length of the next read (low five bits,
// plus one) and whether it goes out (bit 7) or comes in. Fed in those
// pieces, each direction gives the same bytes as fed whole; what comes in
// is never longer than what was read; the probe's answer takes only whole
// reports out of what it is given.
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/host/Charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using gw::fuzz::Check;
  std::string out, in;
  gw::Utf8Codec piecesOut, piecesIn;
  std::string wireByPieces, dataByPieces;
  for (size_t i = 0; i < size;) {
    const uint8_t header = data[i++];
    const size_t length = std::min<size_t>((header & 0x1F) + 1, size - i);
    const std::string_view bytes = gw::fuzz::Bytes(data + i, length);
    i += length;
    if (header & 0x80) {
      out.append(bytes);
      piecesOut.Encode(bytes, wireByPieces);
    } else {
      in.append(bytes);
      piecesIn.Decode(bytes, dataByPieces);
    }
  }
  gw::Utf8Codec wholeOut, wholeIn;
  std::string wire, decoded;
  wholeOut.Encode(out, wire);
  wholeIn.Decode(in, decoded);
  Check(wire == wireByPieces);
  Check(decoded == dataByPieces);
  Check(decoded.size() <= in.size());
  Check(wire.size() <= 3 * out.size());

  std::string answer(in);
  const std::optional<gw::Charset> picked = gw::ProbeAnswer(answer);
  Check(answer.size() <= in.size());
  Check(!picked || *picked != gw::Charset::kAuto);
  return 0;
}
