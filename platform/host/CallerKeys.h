// The caller's key sequences, nearest the door in the line's chain: a
// complete CSI (ESC [ parameters final) or SS3 (ESC O final) that arrives
// in one piece is a cursor or function key of the caller's terminal, which
// the door does not take: it is dropped, so it neither clears a field (as
// ESC) nor becomes text. A lone ESC, or ESC before anything else, stays as
// it came. The door's bytes pass unchanged.
#pragma once

#include "platform/host/LineFilter.h"

namespace gw {

class CallerKeys : public LineFilter {
 public:
  void Decode(std::string_view in, std::string& data, std::string& replies) override;
  void Encode(std::string_view out, std::string& wire) override { wire.append(out); }
};

}  // namespace gw
