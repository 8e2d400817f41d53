// Access lists of any length for the benchmarks: record k holds the name
// "Caller Number k".
#pragma once

#include <cstdint>
#include <string>

#include "support/CallFiles.h"

namespace gw::bench {

inline constexpr int kNamesPerPage = 18;

inline std::string ListName(int64_t k) { return "Caller Number " + std::to_string(k); }

inline std::string LongList(int64_t records) {
  std::string list;
  for (int64_t k = 1; k <= records; ++k) list += test::Record(ListName(k));
  return list;
}

}  // namespace gw::bench
