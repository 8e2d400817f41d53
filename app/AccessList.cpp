#include "app/AccessList.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/Tables.h"
#include "platform/Dos.h"
#include "platform/Text.h"

namespace gw {

namespace {

constexpr int kRemovalPauseTicks = 36;
constexpr int kLockRetryTicks = 1;
// Records per read: about 280 KiB.
constexpr int64_t kBlockRecords = 8192;

// Reads records `first` to `first + count - 1` into `block`; the bytes past
// the end of the file are blanks, as in RecordFile::Read.
void readBlock(RecordFile& file, int64_t first, int64_t count, std::string& block) {
  block.resize(static_cast<size_t>(count) * kRecordSize);
  const size_t got = file.ReadAt((first - 1) * kRecordSize, block.data(), block.size());
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), ' ');
}

// A name compared with records as the check and the removal do it, at the
// floor's cost: the length first (the blank after the name), then the whole
// record against the name as the menu stores it (proper case,
// blank-filled), eight bytes at a time; the letter-by-letter
// proper-case compare only for a record that differs from it in nothing but
// the case of letters, the one way it can still match.
class NameMatcher {
 public:
  explicit NameMatcher(std::string_view name) : name_(name) {
    // recordName is always in proper case: another name matches nothing.
    possible_ = !name.empty() && name.size() <= kRecordSize && name.back() != ' ' && ProperCase(name) == name;
    if (possible_) std::memcpy(padded_, name.data(), name.size());
  }

  bool possible() const { return possible_; }

  bool matches(const char* record) const {
    // Another length: most records of a plain list end here.
    const size_t n = name_.size();
    if (record[n - 1] == ' ' || (n < kRecordSize && record[n] != ' ')) return false;
    // Eight bytes at a time, the last eight overlapping the ones before.
    uint64_t diff = 0;
    for (const size_t at : {size_t{0}, size_t{8}, size_t{16}, size_t{24}, size_t{kRecordSize - 8}}) {
      uint64_t a, b;
      std::memcpy(&a, record + at, 8);
      std::memcpy(&b, padded_ + at, 8);
      diff |= a ^ b;
    }
    if (diff == 0) return true;
    if ((diff & ~0x2020202020202020ULL) != 0) return false;
    return recordNameIs(std::string_view(record, kRecordSize), name_);
  }

 private:
  std::string_view name_;
  bool possible_ = false;
  char padded_[kRecordSize] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                               ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                               ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

}  // namespace

int64_t recordCountForLength(int64_t length) { return (length + kRecordSize / 2) / kRecordSize; }

std::string recordName(std::string_view record) {
  return ProperCase(TrimTrailingBlanks(record));
}

bool recordNameIs(std::string_view record, std::string_view name) {
  const size_t n = name.size();
  if (n == 0 || n > record.size() || record[n - 1] == ' ' || (n < record.size() && record[n] != ' '))
    return false;
  for (size_t i = 0; i < n; ++i)
    if (properCaseAt(record[i], i == 0 ? ' ' : record[i - 1]) != name[i]) return false;
  return record.find_first_not_of(' ', n) == std::string_view::npos;
}

AccessList::AccessList(const FileServices& files, std::string listPath, TickSource* clock)
    : files_(files), listPath_(std::move(listPath)), clock_(clock) {}

std::function<void()> AccessList::waitForTurn(Door& door) const {
  if (clock_ == nullptr) return [&door] { door.TickPause(kLockRetryTicks); };
  const uint32_t start = clock_->Ticks();
  return [clock = clock_, &door, start] {
    if ((clock->Ticks() + kTicksPerDay - start) % kTicksPerDay >= kListTurnTicks) throw DosError{kPermissionDenied};
    door.TickPause(kLockRetryTicks);
    door.PollHotKeys();
    door.UpdateClock();
  };
}

RecordFile AccessList::lockList(Door& door) { return files_.LockRecords(listPath_, waitForTurn(door)); }

int64_t appendRecord(RecordFile& list, int64_t length, std::string_view name) {
  const int64_t k = recordCountForLength(length) + 1;
  try {
    list.Write(k, name);
  } catch (const DosError&) {
    try {
      list.Truncate(length);
    } catch (const DosError&) {
    }
    throw;
  }
  return k;
}

int64_t findRecord(RecordFile& list, std::string_view name) {
  const int64_t n = recordCountForLength(list.Length());
  const NameMatcher match(name);
  std::string block;
  for (int64_t first = 1; first <= n && match.possible(); first += kBlockRecords) {
    readBlock(list, first, std::min(kBlockRecords, n - first + 1), block);
    for (size_t at = 0; at < block.size(); at += kRecordSize)
      if (match.matches(block.data() + at)) return first + static_cast<int64_t>(at / kRecordSize);
  }
  return 0;
}

CopyWithout copyWithout(RecordFile& list, std::string_view name, RecordFile& copy) {
  const int64_t n = recordCountForLength(list.Length());
  const NameMatcher match(name);
  std::string block;
  CopyWithout made;
  for (int64_t first = 1; first <= n; first += kBlockRecords) {
    readBlock(list, first, std::min(kBlockRecords, n - first + 1), block);
    const std::string_view records = block;
    size_t cut = records.size();
    for (size_t at = 0; at < records.size() && made.removed == 0 && match.possible(); at += kRecordSize)
      if (match.matches(records.data() + at)) {
        made.removed = first + static_cast<int64_t>(at / kRecordSize);
        cut = at;
      }
    // The records before the removed one and those after it, as two writes.
    for (const std::string_view part : {records.substr(0, cut), records.substr(std::min(cut + kRecordSize, records.size()))}) {
      if (part.empty()) continue;
      copy.WriteAt(made.written, part);
      made.written += static_cast<int64_t>(part.size());
    }
  }
  return made;
}

int64_t AccessList::countRecords() {
  RecordFile list = files_.OpenRecords(listPath_);
  const int64_t count = recordCountForLength(list.Length());
  list.Close();
  return count;
}

namespace {
// `path` as a shell word: as it is when nothing in it is special to a
// shell, else in single quotes (C:\DOORS\GATEWD1.CFG).
std::string shellWord(std::string_view path) {
  const auto plain = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("._/:+-").find(c) != std::string_view::npos;
  };
  if (!path.empty() && std::all_of(path.begin(), path.end(), plain)) return std::string(path);
  std::string word = "'";
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}
}  // namespace

std::string ListDamage::text(std::string_view listPath, std::string_view configPath) const {
  if (!partialRecord && !lineBreak) return {};
  std::string what = partialRecord ? "its size is not a whole number of records" : "";
  if (lineBreak) what += std::string(what.empty() ? "" : ", ") + "a record holds CR or LF";
  return "the list " + std::string(listPath) + " is damaged (" + what + "): run gatewd-list " +
         shellWord(configPath) + " check";
}

bool AccessList::contains(std::string_view callerName, ListDamage* damage) {
  const std::string_view name = TrimTrailingBlanks(callerName);
  RecordFile list = files_.OpenRecords(listPath_);
  const int64_t length = list.Length();
  const int64_t n = recordCountForLength(length);
  if (damage != nullptr) damage->partialRecord = length % kRecordSize != 0;
  const NameMatcher match(name);
  if (!match.possible() && damage == nullptr) {
    list.Close();
    return false;
  }
  std::string block;
  bool found = false;
  for (int64_t first = 1; first <= n && !found; first += kBlockRecords) {
    readBlock(list, first, std::min(kBlockRecords, n - first + 1), block);
    const std::string_view records = block;
    if (damage != nullptr && !damage->lineBreak)
      damage->lineBreak = std::memchr(records.data(), '\r', records.size()) != nullptr ||
                          std::memchr(records.data(), '\n', records.size()) != nullptr;
    if (!match.possible()) continue;  // read on only for the damage
    for (size_t at = 0; at < records.size() && !found; at += kRecordSize)
      found = match.matches(records.data() + at);
  }
  list.Close();
  return found;
}

int64_t AccessList::open() {
  file_ = files_.OpenRecords(listPath_);
  count_ = 0;
  records_ = recordCountForLength(file_.Length());
  return records_;
}

std::string_view AccessList::readRecord(int64_t k) {
  if (!file_.IsOpen()) open();
  if (k < first_ || k >= first_ + count_) {
    if (k < 1) throw DosError{kBadRecordNumber};
    count_ = std::clamp<int64_t>(records_ - k + 1, 1, kBlockRecords);
    readBlock(file_, k, count_, block_);
    first_ = k;
  }
  return std::string_view(block_).substr(static_cast<size_t>(k - first_) * kRecordSize, kRecordSize);
}

void AccessList::close() {
  count_ = 0;
  file_.Close();
}

int64_t AccessList::appendName(const std::function<std::string()>& askName, Door& door) {
  // Open while the name is typed, so that a list that cannot be opened
  // fails before the name is asked for, as it always did.
  RecordFile list = files_.OpenRecords(listPath_);
  const std::string name = askName();
  list.Close();
  if (TrimTrailingBlanks(name).empty()) return 0;
  // The number is fixed in turn: an add or a removal on another node may
  // have changed the list while the name was typed.
  RecordFile locked = lockList(door);
  const int64_t k = appendRecord(locked, locked.Length(), name);
  locked.Close();
  return k;
}

// The list is never deleted before its copy is whole: the copy is synced
// and then renamed over the list in one step, so that a reader on another
// node, a killed door or a machine that stops sees the old list or the new
// one. Only a removal that leaves no record deletes the list. The lock is
// held from before the copy is made until the copy has taken the list's
// place, so no other add or removal falls between.
bool AccessList::removeRecord(std::string_view name, Door& door, const std::function<void()>& replacing) {
  const char* copyName = files_.SameFile(listPath_, kListCopyName) ? kOtherListCopyName : kListCopyName;
  close();
  RecordFile list = lockList(door);
  // Every list of the door's directory has the same copy: one removal at a
  // time there, until its copy has taken its list's place or gone.
  const std::unique_ptr<FileTurn> turn = files_.TakeTurn(copyName, waitForTurn(door));
  RecordFile copy = files_.CreateRecords(copyName);
  const CopyWithout made = copyWithout(list, name, copy);
  if (replacing) replacing();
  copy.Sync();
  copy.Close();
  door.TickPause(kRemovalPauseTicks);
  if (made.removed == 0) {  // removed by another door meanwhile: the list stays
    files_.Delete(copyName);
    return false;
  }
  if (made.written == 0) {
    files_.DeleteList(listPath_);
    files_.Delete(copyName);
    return true;
  }
  files_.Replace(copyName, listPath_);
  return true;
}

bool AccessList::exists() const { return files_.Exists(listPath_); }

}  // namespace gw
