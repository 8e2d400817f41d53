// The DOS files as the main program sees them: what the door's app layer
// does with its drop file, configuration, list and logs, and nothing of how
// a host keeps them. DosFiles binds them to the host's files; a test may
// keep them in memory. Every failure raises DosError with the error number
// of the error trap (53 file not found, 76 path not found, 62 input past
// end ...).
//
//   FileServices  opening by DOS name, FEXIST, ExistsAsSpelled, delete,
//                 replace, append, the list locked for a change
//   TextFile      a text file read line by line (CR LF or LF ends a line)
//   RecordFile    fixed 35-byte records, read and write, also in blocks
//   TextSource, RecordStore   what an implementation puts behind the two
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace gw {

inline constexpr int kRecordSize = 35;
// The longest text line kept; the rest of a longer line is read and dropped.
inline constexpr size_t kMaxLineLength = 32767;

// The bytes of an open text file, in order. Closes when destroyed.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to `count` bytes into `into`; 0 at the end of the file.
  virtual size_t Read(char* into, size_t count) = 0;
};

// An open file of records, by byte offset. Closes, quietly, when destroyed.
class RecordStore {
 public:
  virtual ~RecordStore() = default;
  virtual int64_t Length() = 0;  // in bytes
  // Up to `count` bytes from `offset`; fewer only at the end of the file,
  // the rest of `into` left as it was.
  virtual size_t ReadAt(int64_t offset, char* into, size_t count) = 0;
  virtual void WriteAt(int64_t offset, std::string_view bytes) = 0;  // 70 when open for reading only
  virtual void Sync() = 0;   // to stable storage
  virtual void Truncate(int64_t length) = 0;  // cut to `length` bytes
  virtual void Close() = 0;  // raises what the closing reports
};

// A text file opened shared for reading. A line ends at CR LF, at a lone LF
// or at a lone CR; no CR is ever part of a line. A Ctrl-Z byte ends the
// file. A line keeps its first kMaxLineLength bytes. Reading past the last
// line raises 62.
class TextFile {
 public:
  TextFile() = default;  // closed
  explicit TextFile(std::unique_ptr<TextSource> source) : source_(std::move(source)) {}

  std::string ReadLine();
  bool AtEnd();
  void Close();

 private:
  bool Fill();
  std::unique_ptr<TextSource> source_;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
};

// A file of fixed 35-byte records, open for reading and writing. Records
// count from 1. A record that reaches past the end of the file is read with
// blanks in place of the missing bytes. On a closed file every operation
// raises 52 (a write 70), as on a descriptor that is not open.
class RecordFile {
 public:
  RecordFile() = default;  // closed
  explicit RecordFile(std::unique_ptr<RecordStore> store) : store_(std::move(store)) {}

  int64_t Length();                                   // in bytes
  std::string Read(int64_t record);                   // kRecordSize bytes
  void Write(int64_t record, std::string_view bytes); // bytes padded or cut to kRecordSize
  // Up to `count` bytes from byte `offset`; fewer only at the end of the file.
  size_t ReadAt(int64_t offset, char* into, size_t count);
  void WriteAt(int64_t offset, std::string_view bytes);
  void Sync();                                        // to stable storage
  void Truncate(int64_t length);                      // cut to `length` bytes
  void Close();
  bool IsOpen() const { return store_ != nullptr; }

 private:
  RecordStore& Open(int numberWhenClosed);
  std::unique_ptr<RecordStore> store_;
};

// A turn that TakeTurn gave, held while the object lives.
class FileTurn {
 public:
  virtual ~FileTurn() = default;
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  // Opening for reading raises 53 when the file is missing, 76 when its
  // directory is missing, 64 for an empty name.
  virtual TextFile OpenText(std::string_view dosName) const = 0;
  // Up to `count` bytes from the start of the file (fewer when it is shorter).
  virtual std::string ReadBytes(std::string_view dosName, size_t count) const = 0;
  // Opens for record access; a missing file is created empty. A file the
  // door may only read serves for reading.
  virtual RecordFile OpenRecords(std::string_view dosName) const = 0;
  // Opens for record access, for writing (a file the door may not write is
  // 70) and created when missing, and holds the list's change lock until
  // the file is closed: adds and removals on one list take turns. While
  // another holds it, `wait` runs between tries (the door pauses there and
  // may end the wait by raising; it never blocks). Once locked, the name
  // still leads to the locked file: when a replacement or a deletion came
  // first, the file now named is locked instead.
  virtual RecordFile LockRecords(std::string_view dosName, const std::function<void()>& wait) const = 0;
  // A turn at the directory `dosName` is in, among the changes that work
  // through a file of one fixed name there (the lists' copy): while
  // another holds it, `wait` runs between tries, as for LockRecords.
  virtual std::unique_ptr<FileTurn> TakeTurn(std::string_view dosName, const std::function<void()>& wait) const = 0;
  // Creates a new, empty file for record access; whatever has the name
  // already is removed first.
  virtual RecordFile CreateRecords(std::string_view dosName) const = 0;
  // Appends `text` and CR LF to a text file, created when missing.
  virtual void AppendLine(std::string_view dosName, std::string_view text) const = 0;

  virtual void Delete(std::string_view dosName) const = 0;
  // Deletes the list: where a symbolic link of the door's account or
  // root's leads (a list shared by door directories), as Replace puts a
  // list there; the link stays and the next open makes the list again.
  virtual void DeleteList(std::string_view dosName) const = 0;
  // Puts the file `fromDos` in the place of `toDos` so that `toDos` is at
  // every moment either the old file or the new one, whole. `fromDos` is
  // gone afterwards.
  virtual void Replace(std::string_view fromDos, std::string_view toDos) const = 0;

  // Both names lead to one existing file.
  virtual bool SameFile(std::string_view aDos, std::string_view bDos) const = 0;

  // The file-exists test: wildcards * and ? in the last component, hidden
  // files included, directories not. An empty name or one longer than 64
  // characters gives false. Never fails.
  virtual bool FEXIST(std::string_view dosName) const = 0;
  // A file (not a directory) by the name the door opens it by, any case, a
  // path of any length, its directory listable or not: whether the file
  // the door is about to read is there. (FEXIST's DOS limits would call a
  // readable file on a long host path missing.)
  virtual bool Exists(std::string_view dosName) const = 0;
  // A file (not a directory) whose every component is spelled as given,
  // letter case included: no case-blind match stands in for one.
  virtual bool ExistsAsSpelled(std::string_view dosName) const = 0;
};

}  // namespace gw
