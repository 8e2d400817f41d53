// The codecs between the caller's line and the door, as one chain of
// filters with one face: the telnet codec at the wire, then the UTF-8
// codec, then the caller's key sequences nearest the door. Each filter is
// pure: bytes in, bytes out, no descriptor.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

class LineFilter {
 public:
  virtual ~LineFilter() = default;
  // Bytes from the caller's side: what goes on toward the door is appended
  // to `data`, answers owed to the caller (in this filter's own form) to
  // `replies`.
  virtual void Decode(std::string_view in, std::string& data, std::string& replies) = 0;
  // The door's bytes toward the caller, appended to `wire`.
  virtual void Encode(std::string_view out, std::string& wire) = 0;
};

// Filters in order from the wire toward the door.
class LineChain {
 public:
  void Add(std::unique_ptr<LineFilter> filter) { filters_.push_back(std::move(filter)); }
  void Clear() { filters_.clear(); }
  size_t Size() const { return filters_.size(); }
  // Wire bytes through every filter from `from` on (the ones before it have
  // had them already): the door's bytes onto `data`, and the answers, each
  // encoded by the filters in front of the one that gave it, onto `replies`.
  void Decode(std::string_view in, std::string& data, std::string& replies, size_t from = 0);
  // The door's bytes through every filter, for the wire.
  void Encode(std::string_view out, std::string& wire);

 private:
  // Filter i's answers through filters i-1 .. 0, onto `replies`.
  void Reply(size_t i, std::string_view answers, std::string& replies);

  std::vector<std::unique_ptr<LineFilter>> filters_;
  std::string a_, b_, answers_;  // scratch
};

}  // namespace gw
