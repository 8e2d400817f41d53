// The access list's records: the input after its first byte is the list
// file. Counting, loading and reading record by record must agree with the
// bytes on disk; the first byte may also ask for a removal or an append,
// whose result is checked against the records before it.
#include <string>

#include "app/AccessList.h"
#include "fake/FakePlatform.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchDir.h"

namespace {

constexpr const char* kList = "GATEWD.LST";

// Record k (from 1) of `file` as the list gives it: 35 bytes, blanks past the end.
std::string RecordOf(std::string_view file, int64_t k) {
  const size_t at = static_cast<size_t>(k - 1) * gw::kRecordSize;
  std::string record(at < file.size() ? file.substr(at, gw::kRecordSize) : std::string_view());
  record.resize(gw::kRecordSize, ' ');
  return record;
}

std::string ReadBack() {
  const gw::DosFiles files;
  return files.ReadBytes(kList, 1 << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using gw::fuzz::Check;
  if (size < 1) return 0;
  const uint8_t op = data[0];
  const std::string_view file = gw::fuzz::Bytes(data + 1, size - 1);
  gw::fuzz::WriteFile(kList, file);

  const gw::DosFiles files;
  gw::AccessList list(files, kList);
  const int64_t n = list.countRecords();
  Check(n == (static_cast<int64_t>(file.size()) + gw::kRecordSize / 2) / gw::kRecordSize);

  Check(list.open() == n);
  for (int64_t k = 1; k <= n; ++k) {
    const std::string record(list.readRecord(k));
    Check(record == RecordOf(file, k));
    // A blank record names no one.
    Check(gw::recordNameIs(record, gw::recordName(record)) == !gw::recordName(record).empty());
  }
  list.close();
  for (int64_t k = 1; k <= n && k <= 50; ++k) {
    const std::string name = gw::recordName(RecordOf(file, k));
    Check(list.contains(name) == !name.empty());
  }

  gw::fake::FakePlatform platform;
  gw::Door door(platform);
  switch (op % 3) {
    case 1: {  // remove one record
      if (n == 0) break;
      // The first record of the same name as record k goes.
      const std::string name = gw::recordName(RecordOf(file, 1 + (op / 3) % n));
      int64_t k = 1;
      while (gw::recordName(RecordOf(file, k)) != name) ++k;
      gw::fuzz::WriteFile(gw::kListCopyName, "stale");
      const bool removed = list.removeRecord(name, door);
      Check(removed == !name.empty());
      Check(!files.FEXIST(gw::kListCopyName));
      if (!removed) {
        Check(ReadBack() == file);
        break;
      }
      if (n == 1) {
        Check(!files.FEXIST(kList));
        break;
      }
      std::string expected;
      for (int64_t i = 1; i <= n; ++i)
        if (i != k) expected += RecordOf(file, i);
      Check(ReadBack() == expected);
      break;
    }
    case 2: {  // append a name, cut and filled to one record
      const std::string name(op / 3 % 50, 'N');
      // No name is no record.
      Check(list.appendName([&] { return name; }, door) == (name.empty() ? 0 : n + 1));
      if (name.empty()) {
        Check(ReadBack() == file);
        break;
      }
      // Record n + 1 starts at 35 n: a shorter file gets a hole of zero
      // bytes before it, the bytes of a longer one are covered.
      std::string expected(file.substr(0, static_cast<size_t>(n) * gw::kRecordSize));
      expected.resize(static_cast<size_t>(n) * gw::kRecordSize, '\0');
      expected += RecordOf(name.substr(0, gw::kRecordSize), 1);
      Check(ReadBack() == expected);
      break;
    }
    default:
      break;
  }
  return 0;
}
