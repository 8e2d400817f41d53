// DOS file services on the host. A DOS name is resolved as DOS would find
// it: "\" and "/" both separate directories; each component is matched
// exactly first and otherwise without regard to letter case; a leading
// drive such as "C:" is the host root unless GATEWD_DRIVE_C names a
// directory for it; trailing blanks and dots of a component are ignored, as
// DOS ignores them; a file that does not exist yet is created under the
// name as given. Every failure raises DosError with the error number of the
// error trap (53 file not found, 76 path not found, 62 input past end ...).
//
// Files are read only when they are regular files (a FIFO, a device or a
// directory is 75, path/file access error; nothing waits in the opening).
// Nothing is written through a symbolic link that belongs to another
// account than this one or root, and the files the door creates for itself
// are created anew, never through a link.
//
//   DosFiles      name resolution, FEXIST, ExistsAsSpelled, delete, rename,
//                 replace, append, the list locked for a change
//   TextFile      a text file read line by line (CR LF or LF ends a line)
//   RecordFile    fixed 35-byte records, read and write, also in blocks
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

inline constexpr int kRecordSize = 35;
// The longest text line kept; the rest of a longer line is read and dropped.
inline constexpr size_t kMaxLineLength = 32767;

// A text file opened shared for reading. A line ends at CR LF, at a lone LF
// or at a lone CR; no CR is ever part of a line. A Ctrl-Z byte ends the
// file. A line keeps its first kMaxLineLength bytes. Reading past the last
// line raises 62.
class TextFile {
 public:
  TextFile() = default;  // closed
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  std::string ReadLine();
  bool AtEnd();
  void Close();

 private:
  friend class DosFiles;
  explicit TextFile(int fd);
  bool Fill();
  int fd_ = -1;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
};

// A file of fixed 35-byte records, open for reading and writing. Records
// count from 1. A record that reaches past the end of the file is read with
// blanks in place of the missing bytes.
class RecordFile {
 public:
  RecordFile() = default;  // closed
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  int64_t Length();                                   // in bytes
  std::string Read(int64_t record);                   // kRecordSize bytes
  void Write(int64_t record, std::string_view bytes); // bytes padded or cut to kRecordSize
  // Up to `count` bytes from byte `offset`; fewer only at the end of the file.
  size_t ReadAt(int64_t offset, char* into, size_t count);
  void WriteAt(int64_t offset, std::string_view bytes);
  void Sync();                                        // to stable storage
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  friend class DosFiles;
  explicit RecordFile(int fd);
  int fd_ = -1;
};

class DosFiles {
 public:
  // Drive letters (capitals) mapped to host directories; letters not listed
  // are the host root.
  using DriveMap = std::map<char, std::string>;

  // The mutating operations are virtual so that a test can make any one of
  // them fail.
  DosFiles();  // every drive the host root (main hands GATEWD_DRIVE_<X> in)
  explicit DosFiles(DriveMap drives);
  virtual ~DosFiles() = default;

  // The host path for a DOS name: the existing file or directory when one
  // matches, otherwise the name as given below the part that was found.
  std::string HostPath(std::string_view dosName) const;

  // Opening for reading raises 53 when the file is missing, 76 when its
  // directory is missing, 64 for an empty name.
  TextFile OpenText(std::string_view dosName) const;
  // Up to `count` bytes from the start of the file (fewer when it is shorter).
  std::string ReadBytes(std::string_view dosName, size_t count) const;
  // Opens for record access; a missing file is created empty.
  virtual RecordFile OpenRecords(std::string_view dosName) const;
  // Opens for record access, for writing (a file the door may not write is
  // 70) and created when missing, and takes an advisory write lock of the
  // open file description on the whole file (so only an account that may
  // write the list takes it), which ends with the descriptor: a killed door
  // never leaves it held. While another holds it (or a read lock on it),
  // `wait` runs between tries (the door pauses there and may end the wait
  // by raising; it never blocks). Once locked, the name must still lead to
  // the locked file; when a replacement or a deletion came first, the file
  // now named is locked instead.
  virtual RecordFile LockRecords(std::string_view dosName, const std::function<void()>& wait) const;
  // Creates a new, empty file for record access, exclusively and never
  // through a link; whatever has the name already (a file, a link) is
  // removed first, as the name it is.
  virtual RecordFile CreateRecords(std::string_view dosName) const;
  // Appends `text` and CR LF to a text file, created when missing.
  virtual void AppendLine(std::string_view dosName, std::string_view text) const;

  virtual void Delete(std::string_view dosName) const;
  virtual void Rename(std::string_view fromDos, std::string_view toDos) const;
  // Puts the file `fromDos` in the place of `toDos` so that `toDos` is at
  // every moment either the old file or the new one, whole: an atomic
  // rename over it, or, across file systems, a synced copy beside `toDos`
  // renamed over it. `fromDos` is gone afterwards. `fromDos` must be a
  // regular file, not a link; it takes the old file's permissions.
  virtual void Replace(std::string_view fromDos, std::string_view toDos) const;

  // Both names lead to one existing file.
  bool SameFile(std::string_view aDos, std::string_view bDos) const;

  // The file-exists test: wildcards * and ? in the last component, hidden
  // files included, directories not. An empty name or one longer than 64
  // characters gives false. Never fails.
  bool FEXIST(std::string_view dosName) const;
  // A file (not a directory) whose every component is spelled as given,
  // letter case included: no case-blind match stands in for one.
  bool ExistsAsSpelled(std::string_view dosName) const;

 private:
  struct Resolved {
    std::string path;
    bool parentMissing = false;  // a directory on the way does not exist
  };
  // `anyCase` false: components are matched exactly only.
  Resolved Resolve(std::string_view dosName, bool anyCase = true) const;
  DriveMap drives_;
};

}  // namespace gw
