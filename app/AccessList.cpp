#include "app/AccessList.h"

#include "app/Tables.h"

namespace gw {

namespace {
constexpr int kRemovalPauseTicks = 36;
}

int64_t recordCountForLength(int64_t length) { return (length + kRecordSize / 2) / kRecordSize; }

std::string recordName(std::string_view record) {
  const size_t end = record.find_last_not_of(' ');
  return ProperCase(record.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

AccessList::AccessList(const DosFiles& files, std::string listPath)
    : files_(files), listPath_(std::move(listPath)) {}

int64_t AccessList::countRecords() {
  RecordFile list = files_.OpenRecords(listPath_);
  const int64_t count = recordCountForLength(list.Length());
  list.Close();
  return count;
}

std::vector<std::string> AccessList::loadNames() {
  RecordFile list = files_.OpenRecords(listPath_);
  // A file too short to hold half a record holds no name (0 to 17 bytes).
  const int64_t count = recordCountForLength(list.Length());
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int64_t k = 1; k <= count; ++k) {
    std::string record = list.Read(k);
    const size_t end = record.find_last_not_of(' ');
    record.erase(end == std::string::npos ? 0 : end + 1);
    names.push_back(std::move(record));
  }
  list.Close();
  return names;
}

int64_t AccessList::open() {
  file_ = files_.OpenRecords(listPath_);
  return recordCountForLength(file_.Length());
}

std::string AccessList::readRecord(int64_t k) {
  if (!file_.IsOpen()) open();
  return file_.Read(k);
}

void AccessList::close() { file_.Close(); }

int64_t AccessList::appendName(const std::function<std::string()>& askName) {
  RecordFile list = files_.OpenRecords(listPath_);
  const int64_t k = recordCountForLength(list.Length()) + 1;
  list.Write(k, askName());
  list.Close();
  return k;
}

// The list is never deleted before its copy is whole: the copy is synced
// and then renamed over the list in one step, so that a reader on another
// node, a killed door or a machine that stops sees the old list or the new
// one. Only a removal that leaves no record deletes the list.
void AccessList::removeRecord(int64_t k, Door& door, const std::function<void()>& replacing) {
  const char* copyName = files_.SameFile(listPath_, kListCopyName) ? kOtherListCopyName : kListCopyName;
  if (files_.FEXIST(copyName)) files_.Delete(copyName);
  RecordFile copy = files_.OpenRecords(copyName);
  int64_t written = 0;
  file_.Close();
  RecordFile list = files_.OpenRecords(listPath_);
  const int64_t n = recordCountForLength(list.Length());
  for (int64_t i = 1; i <= n; ++i) {
    if (i == k) continue;
    copy.Write(++written, list.Read(i));
  }
  copy.Sync();
  copy.Close();
  list.Close();
  door.TickPause(kRemovalPauseTicks);
  if (replacing) replacing();
  if (written == 0) {
    files_.Delete(listPath_);
    files_.Delete(copyName);
    return;
  }
  files_.Replace(copyName, listPath_);
}

bool AccessList::exists() const { return files_.FEXIST(listPath_); }

}  // namespace gw
