// The DOS files on the host (FileServices.h). A DOS name is resolved as DOS would find
// it: "\" and "/" both separate directories; each component is matched
// exactly first and otherwise without regard to letter case; a leading
// drive such as "C:" is the host root unless GATEWD_DRIVE_C names a
// directory for it; trailing blanks and dots of a component are ignored, as
// DOS ignores them; a file that does not exist yet is created under the
// name as given.
//
// Files are read only when they are regular files (a FIFO, a device or a
// directory is 75, path/file access error; nothing waits in the opening).
// Nothing is written through a symbolic link that belongs to another
// account than this one or root, and the files the door creates for itself
// are created anew, never through a link.
//
//   DosFiles      name resolution, the host path of a name, rename, and the
//                 file services over the host's descriptors
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/files/FileServices.h"

namespace gw {

class DosFiles : public FileServices {
 public:
  // Drive letters (capitals) mapped to host directories; letters not listed
  // are the host root.
  using DriveMap = std::map<char, std::string>;

  DosFiles();  // every drive the host root (main hands GATEWD_DRIVE_<X> in)
  explicit DosFiles(DriveMap drives);

  // The host path for a DOS name: the existing file or directory when one
  // matches, otherwise the name as given below the part that was found.
  std::string HostPath(std::string_view dosName) const;

  TextFile OpenText(std::string_view dosName) const override;
  std::string ReadBytes(std::string_view dosName, size_t count) const override;
  RecordFile OpenRecords(std::string_view dosName) const override;
  // The lock is an advisory write lock of the open file description on the
  // whole file (so only an account that may write the list takes it; a
  // reader's read lock holds it up too), which ends with the descriptor: a
  // killed door never leaves it held.
  RecordFile LockRecords(std::string_view dosName, const std::function<void()>& wait) const override;
  // Created exclusively and never through a link; whatever has the name
  // already (a file, a link) is removed first, as the name it is.
  RecordFile CreateRecords(std::string_view dosName) const override;
  void AppendLine(std::string_view dosName, std::string_view text) const override;

  void Delete(std::string_view dosName) const override;
  // 58 when `toDos` exists, 74 across file systems.
  virtual void Rename(std::string_view fromDos, std::string_view toDos) const;
  // An atomic rename over `toDos`, or, across file systems, a synced copy
  // beside `toDos` renamed over it. `fromDos` must be a regular file, not a
  // link; it takes the old file's permissions.
  void Replace(std::string_view fromDos, std::string_view toDos) const override;

  bool SameFile(std::string_view aDos, std::string_view bDos) const override;
  std::unique_ptr<FileTurn> TakeTurn(std::string_view dosName, const std::function<void()>& wait) const override;
  void DeleteList(std::string_view dosName) const override;
  bool FEXIST(std::string_view dosName) const override;
  bool Exists(std::string_view dosName) const override;
  bool ExistsAsSpelled(std::string_view dosName) const override;

 private:
  struct Resolved {
    std::string path;
    bool parentMissing = false;  // a directory on the way does not exist
  };
  // `anyCase` false: components are matched exactly only.
  Resolved Resolve(std::string_view dosName, bool anyCase = true) const;
  bool IsFile(std::string_view dosName, bool anyCase) const;
  DriveMap drives_;
};

}  // namespace gw
