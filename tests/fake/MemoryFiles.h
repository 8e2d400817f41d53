// The DOS files in memory, for a test whose files never touch the disk: a
// name is a DOS name (letter case, "\" or "/" and trailing blanks and dots
// of a component do not count; no drives, no directories of their own). An
// open file is its bytes, kept while open even when the name is deleted or
// replaced, as on the host. Set it as the fake platform's `files`.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Dos.h"
#include "platform/Text.h"
#include "platform/files/FileServices.h"

namespace gw::fake {

class MemoryFiles : public FileServices {
 public:
  void Put(std::string_view dosName, std::string bytes) {
    files_[Key(dosName)] = {std::string(dosName), std::make_shared<std::string>(std::move(bytes))};
  }
  // The bytes of a file, or nullopt when there is none.
  std::optional<std::string> Get(std::string_view dosName) const {
    const auto at = files_.find(Key(dosName));
    if (at == files_.end()) return std::nullopt;
    return *at->second.bytes;
  }
  size_t Count() const { return files_.size(); }

  TextFile OpenText(std::string_view dosName) const override {
    return TextFile(std::make_unique<Text>(Existing(dosName)));
  }
  std::string ReadBytes(std::string_view dosName, size_t count) const override {
    return Existing(dosName)->substr(0, count);
  }
  RecordFile OpenRecords(std::string_view dosName) const override {
    if (dosName.empty()) throw DosError{kBadFileName};
    Entry& entry = files_[Key(dosName)];
    if (!entry.bytes) entry = {std::string(dosName), std::make_shared<std::string>()};
    return RecordFile(std::make_unique<Records>(entry.bytes));
  }
  // One process: the turn is always free.
  RecordFile LockRecords(std::string_view dosName, const std::function<void()>&) const override {
    return OpenRecords(dosName);
  }
  RecordFile CreateRecords(std::string_view dosName) const override {
    if (dosName.empty()) throw DosError{kBadFileName};
    files_.erase(Key(dosName));
    return OpenRecords(dosName);
  }
  void AppendLine(std::string_view dosName, std::string_view text) const override {
    if (dosName.empty()) throw DosError{kBadFileName};
    Entry& entry = files_[Key(dosName)];
    if (!entry.bytes) entry = {std::string(dosName), std::make_shared<std::string>()};
    entry.bytes->append(text).append("\r\n");
  }
  void Delete(std::string_view dosName) const override {
    Existing(dosName);
    files_.erase(Key(dosName));
  }
  void DeleteList(std::string_view dosName) const override { Delete(dosName); }  // no links here
  void Replace(std::string_view fromDos, std::string_view toDos) const override {
    const std::shared_ptr<std::string> bytes = Existing(fromDos);
    files_.erase(Key(fromDos));
    Entry& to = files_[Key(toDos)];
    to = {to.bytes ? to.spelled : std::string(toDos), bytes};
  }
  // One process: nobody else takes turns.
  std::unique_ptr<FileTurn> TakeTurn(std::string_view, const std::function<void()>&) const override {
    return std::make_unique<FileTurn>();
  }
  bool SameFile(std::string_view aDos, std::string_view bDos) const override {
    return files_.count(Key(aDos)) != 0 && Key(aDos) == Key(bDos);
  }
  // No wildcards here.
  bool FEXIST(std::string_view dosName) const override {
    return !dosName.empty() && dosName.size() <= 64 && files_.count(Key(dosName)) != 0;
  }
  bool Exists(std::string_view dosName) const override { return files_.count(Key(dosName)) != 0; }
  bool ExistsAsSpelled(std::string_view dosName) const override {
    const auto at = files_.find(Key(dosName));
    return at != files_.end() && Spelled(at->second.spelled) == Spelled(dosName);
  }

 private:
  struct Entry {
    std::string spelled;  // the name as first written
    std::shared_ptr<std::string> bytes;
  };

  class Text : public TextSource {
   public:
    explicit Text(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
    size_t Read(char* into, size_t count) override {
      const size_t n = bytes_->copy(into, count, std::min(at_, bytes_->size()));
      at_ += n;
      return n;
    }

   private:
    std::shared_ptr<std::string> bytes_;
    size_t at_ = 0;
  };

  class Records : public RecordStore {
   public:
    explicit Records(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
    int64_t Length() override { return static_cast<int64_t>(bytes_->size()); }
    size_t ReadAt(int64_t offset, char* into, size_t count) override {
      const size_t from = static_cast<size_t>(offset);
      return from >= bytes_->size() ? 0 : bytes_->copy(into, count, from);
    }
    void WriteAt(int64_t offset, std::string_view bytes) override {
      const size_t from = static_cast<size_t>(offset);
      if (bytes_->size() < from + bytes.size()) bytes_->resize(from + bytes.size(), '\0');
      bytes_->replace(from, bytes.size(), bytes);
    }
    void Sync() override {}
    void Truncate(int64_t length) override { bytes_->resize(static_cast<size_t>(length)); }
    void Close() override {}

   private:
    std::shared_ptr<std::string> bytes_;
  };

  // The name as written, each component without its trailing blanks and
  // dots, "/" for "\".
  static std::string Spelled(std::string_view dosName) {
    std::string out;
    for (size_t start = 0;;) {
      const size_t end = dosName.find_first_of("\\/", start);
      std::string_view part = dosName.substr(start, end == std::string_view::npos ? end : end - start);
      const size_t last = part.find_last_not_of(" .");
      if (part != "." && part != ".." && last != std::string_view::npos) part = part.substr(0, last + 1);
      out += part;
      if (end == std::string_view::npos) return out;
      out += '/';
      start = end + 1;
    }
  }
  static std::string Key(std::string_view dosName) { return AsciiUpper(Spelled(dosName)); }

  std::shared_ptr<std::string> Existing(std::string_view dosName) const {
    if (dosName.empty()) throw DosError{kBadFileName};
    const auto at = files_.find(Key(dosName));
    if (at == files_.end()) throw DosError{kFileNotFound};
    return at->second.bytes;
  }

  // The file set; the services are const as the host's are, whose files
  // change on the disk.
  mutable std::map<std::string, Entry> files_;
};

}  // namespace gw::fake
