#include "platform/files/FileServices.h"

#include <algorithm>

#include "platform/Dos.h"

namespace gw {

namespace {

constexpr char kCtrlZ = 0x1A;

}  // namespace

// ---------------------------------------------------------------- TextFile

void TextFile::Close() {
  source_.reset();
  eof_ = true;
  buffer_.clear();
  pos_ = 0;
}

// Reads more of the file into the buffer; false at the end.
bool TextFile::Fill() {
  if (eof_ || source_ == nullptr) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  char buf[4096];
  const size_t n = source_->Read(buf, sizeof buf);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  std::string_view got(buf, n);
  const size_t z = got.find(kCtrlZ);
  if (z != std::string_view::npos) {
    got = got.substr(0, z);
    eof_ = true;
  }
  buffer_.append(got);
  return !got.empty();
}

bool TextFile::AtEnd() {
  while (pos_ >= buffer_.size())
    if (!Fill()) return true;
  return false;
}

std::string TextFile::ReadLine() {
  if (AtEnd()) throw DosError{kInputPastEnd};
  std::string line;
  for (;;) {
    if (pos_ >= buffer_.size() && !Fill()) return line;  // last line without a line end
    const std::string_view rest = std::string_view(buffer_).substr(pos_);
    const size_t end = rest.find_first_of("\r\n");
    if (line.size() < kMaxLineLength) line.append(rest.substr(0, std::min(end, kMaxLineLength - line.size())));
    if (end == std::string_view::npos) {
      pos_ = buffer_.size();
      continue;
    }
    pos_ += end + 1;
    if (rest[end] == '\r' && (pos_ < buffer_.size() || Fill()) && buffer_[pos_] == '\n') ++pos_;
    return line;
  }
}

// -------------------------------------------------------------- RecordFile

RecordStore& RecordFile::Open(int numberWhenClosed) {
  if (store_ == nullptr) throw DosError{numberWhenClosed};
  return *store_;
}

int64_t RecordFile::Length() { return Open(kBadFileNameOrNumber).Length(); }

std::string RecordFile::Read(int64_t record) {
  if (record < 1) throw DosError{kBadRecordNumber};
  std::string bytes(kRecordSize, ' ');
  Open(kBadFileNameOrNumber).ReadAt((record - 1) * kRecordSize, bytes.data(), bytes.size());
  // Past the end the rest stays blank: ReadAt leaves what it did not read.
  return bytes;
}

void RecordFile::Write(int64_t record, std::string_view bytes) {
  if (record < 1) throw DosError{kBadRecordNumber};
  std::string full(bytes.substr(0, kRecordSize));
  full.resize(kRecordSize, ' ');
  Open(kPermissionDenied).WriteAt((record - 1) * kRecordSize, full);
}

size_t RecordFile::ReadAt(int64_t offset, char* into, size_t count) {
  return Open(kBadFileNameOrNumber).ReadAt(offset, into, count);
}

void RecordFile::WriteAt(int64_t offset, std::string_view bytes) { Open(kPermissionDenied).WriteAt(offset, bytes); }

void RecordFile::Sync() { Open(kBadFileNameOrNumber).Sync(); }

void RecordFile::Truncate(int64_t length) { Open(kPermissionDenied).Truncate(length); }

void RecordFile::Close() {
  if (store_ == nullptr) return;
  const std::unique_ptr<RecordStore> store = std::move(store_);
  store->Close();
}

}  // namespace gw
