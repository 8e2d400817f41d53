#include "platform/files/DosFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Dos.h"
#include "platform/Text.h"
#include "platform/WriteAll.h"
#include "platform/files/FileIdentity.h"

namespace gw {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A name component as DOS takes it: trailing blanks and dots do not count
// ("GATEWD.LST " is GATEWD.LST). "." and ".." stay, and so does a name of
// nothing else.
std::string_view DosComponent(std::string_view part) {
  if (part == "." || part == "..") return part;
  const size_t end = part.find_last_not_of(" .");
  return end == std::string_view::npos ? part : part.substr(0, end + 1);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A symbolic link the door may write through: its own or root's. One that
// another account planted is never followed for writing.
bool IsLink(const std::string& path, bool* trusted) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  *trusted = st.st_uid == ::geteuid() || st.st_uid == 0;
  return true;
}

// Where a list at `path` is replaced or deleted: where a symbolic link of
// the door's account or root's points (a list shared by door
// directories), else `path` itself (another account's link is only a name).
std::string ListTarget(const std::string& path) {
  bool trusted = true;
  if (IsLink(path, &trusted) && !trusted) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string target = real;
  std::free(real);
  return target;
}

// open(2) for writing: a link as the last component is followed only when
// it is trusted; otherwise -1 with errno ELOOP.
int OpenUnlessForeignLink(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0 || errno != ELOOP) return fd;
  bool trusted = false;
  if (IsLink(path, &trusted) && trusted) return ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  errno = ELOOP;
  return -1;
}

// The descriptor's file is the one `path` names, not a link.
bool SameEntry(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameInode(held, named);
}

// The entries of a directory, sorted so that a choice among several
// case-insensitive matches does not depend on the order on disk.
std::vector<std::string> ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// DOS wildcards, letters compared without case: * any run, ? any one byte.
bool WildMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool DosPatternMatch(std::string_view pattern, std::string_view name) {
  if (WildMatch(pattern, name)) return true;
  // "NAME.*" also finds a file without an extension, as on DOS.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return WildMatch(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

void WriteAll(int fd, std::string_view bytes, off_t offset, bool positioned) {
  const Written w = WriteLoop(
      bytes,
      [fd, offset, positioned](const char* data, size_t size, size_t done) {
        return positioned ? ::pwrite(fd, data, size, offset + static_cast<off_t>(done)) : ::write(fd, data, size);
      },
      StopWhenFull);
  if (w.end == Written::End::kAll) return;
  if (w.error == EBADF) throw DosError{kPermissionDenied};  // a file open for reading only
  errno = w.error;
  RaiseErrno();
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes a rename in `dir` survive a power failure.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A descriptor closed on every way out.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// What a file that takes another's place keeps of it: its owner, which
// only root can give (the owner's own group change aside), and its
// permissions. Neither failing keeps the replacement from going on.
void KeepOwnerAndMode(int fd, const struct stat* old) {
  if (old == nullptr) return;
  (void)::fchown(fd, old->st_uid, old->st_gid);
  (void)::fchmod(fd, old->st_mode & 07777);
}

// Copies the file open at `in` to a new file `to` and syncs it; `to` is
// created exclusively and never through a link (whatever has its name is
// removed first), and removed again when anything fails. `old`: the file
// the copy replaces, whose owner and permissions it keeps where it can;
// nullptr for none.
void CopyAndSync(int in, const std::string& to, const struct stat* old) {
  if (::unlink(to.c_str()) != 0 && errno != ENOENT) RaiseErrno();
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.fd < 0) RaiseErrno();
  try {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno();
      }
      if (n == 0) break;
      WriteAll(out.fd, std::string_view(buf, static_cast<size_t>(n)), 0, false);
    }
    KeepOwnerAndMode(out.fd, old);
    if (::fsync(out.fd) != 0) RaiseErrno();
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno();
  } catch (...) {
    ::unlink(to.c_str());
    throw;
  }
}

// ------------------------------------------------- the files' descriptors

// A text file's descriptor.
class FdText : public TextSource {
 public:
  explicit FdText(int fd) : fd_(fd) {}
  FdText(const FdText&) = delete;
  FdText& operator=(const FdText&) = delete;
  ~FdText() override { ::close(fd_); }

  size_t Read(char* into, size_t count) override {
    for (;;) {
      const ssize_t n = ::read(fd_, into, count);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) RaiseErrno();
    }
  }

 private:
  int fd_;
};

// A record file's descriptor, read and written by position.
class FdRecords : public RecordStore {
 public:
  explicit FdRecords(int fd) : fd_(fd) {}
  FdRecords(const FdRecords&) = delete;
  FdRecords& operator=(const FdRecords&) = delete;
  ~FdRecords() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Fd() const { return fd_; }

  int64_t Length() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) RaiseErrno();
    return st.st_size;
  }
  size_t ReadAt(int64_t offset, char* into, size_t count) override {
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(fd_, into + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno();
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }
  void WriteAt(int64_t offset, std::string_view bytes) override {
    WriteAll(fd_, bytes, static_cast<off_t>(offset), true);
  }
  void Sync() override {
    if (::fsync(fd_) != 0) RaiseErrno();
  }
  void Truncate(int64_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) RaiseErrno();
  }
  void Close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno();
  }

 private:
  int fd_;
};

RecordFile Records(int fd) { return RecordFile(std::make_unique<FdRecords>(fd)); }

}  // namespace

// ---------------------------------------------------------------- DosFiles

DosFiles::DosFiles() = default;

DosFiles::DosFiles(DriveMap drives) : drives_(std::move(drives)) {}

DosFiles::Resolved DosFiles::Resolve(std::string_view dosName, bool anyCase) const {
  Resolved out;
  std::string_view rest = dosName;
  std::string cur;  // empty: the current directory
  const bool hasDrive = rest.size() >= 2 && rest[1] == ':' &&
                        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (hasDrive) {
    const auto mapped = drives_.find(AsciiUpper(rest[0]));
    cur = mapped != drives_.end() ? mapped->second : "/";
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsSeparator(rest.front())) {
    cur = "/";
  }

  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || IsSeparator(rest[i])) {
      if (i > start) parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }

  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = DosComponent(parts[i]);
    std::string exact = Join(cur, part);
    if (part == "." || part == ".." || EntryExists(exact)) {
      cur = std::move(exact);
      continue;
    }
    std::string found;
    for (const std::string& entry : anyCase ? ListDirectory(cur) : std::vector<std::string>()) {
      if (SameIgnoringCase(entry, part)) {
        found = entry;
        break;
      }
    }
    if (!found.empty()) {
      cur = Join(cur, found);
      continue;
    }
    // Not there: the rest is taken as given, for creation.
    out.parentMissing = i + 1 < parts.size();
    cur = std::move(exact);
    for (size_t j = i + 1; j < parts.size(); ++j) cur = Join(cur, DosComponent(parts[j]));
    break;
  }
  out.path = cur.empty() ? "." : cur;
  return out;
}

std::string DosFiles::HostPath(std::string_view dosName) const { return Resolve(dosName).path; }

namespace {

// Opens a resolved name, raising the DOS error for the failure. Only a
// regular file is taken, and the opening never waits (as it would for a
// FIFO); O_NONBLOCK stays, it means nothing for a regular file. A file
// opened for writing is not reached through another account's link.
int OpenResolved(std::string_view dosName, const std::string& path, bool parentMissing, int flags) {
  if (dosName.empty()) throw DosError{kBadFileName};
  flags |= O_NONBLOCK;
  const int fd = (flags & (O_WRONLY | O_RDWR)) != 0 ? OpenUnlessForeignLink(path, flags)
                                                     : ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENOENT && parentMissing) throw DosError{kPathNotFound};
    if (errno == ELOOP || errno == ENXIO) throw DosError{kPathFileAccess};
    RaiseErrno();
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DosError{kPathFileAccess};
  }
  return fd;
}

}  // namespace

TextFile DosFiles::OpenText(std::string_view dosName) const {
  const Resolved r = Resolve(dosName);
  return TextFile(std::make_unique<FdText>(OpenResolved(dosName, r.path, r.parentMissing, O_RDONLY)));
}

std::string DosFiles::ReadBytes(std::string_view dosName, size_t count) const {
  const Resolved r = Resolve(dosName);
  const int fd = OpenResolved(dosName, r.path, r.parentMissing, O_RDONLY);
  std::string bytes(count, '\0');
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, bytes.data() + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw DosError{DosErrorFromErrno(err)};
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

RecordFile DosFiles::OpenRecords(std::string_view dosName) const {
  const Resolved r = Resolve(dosName);
  try {
    return Records(OpenResolved(dosName, r.path, r.parentMissing, O_RDWR | O_CREAT));
  } catch (const DosError& e) {
    // A list the door may only read still serves for reading, as on DOS;
    // so does one reached through another account's link.
    if ((e.number != kPermissionDenied && e.number != kPathFileAccess) || !EntryExists(r.path)) throw;
  }
  return Records(OpenResolved(dosName, r.path, r.parentMissing, O_RDONLY));
}

RecordFile DosFiles::LockRecords(std::string_view dosName, const std::function<void()>& wait) const {
  const Resolved r = Resolve(dosName);
  for (;;) {
    auto file = std::make_unique<FdRecords>(OpenResolved(dosName, r.path, r.parentMissing, O_RDWR | O_CREAT));
    // A write lock of the open file description: only an account that may
    // write the list can take it (a reader's read lock still holds it up,
    // which the caller's wait bounds), and it goes with the descriptor.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(file->Fd(), F_OFD_SETLK, &lock) != 0) {
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) RaiseErrno();
      wait();
    }
    struct stat held, named;
    if (::fstat(file->Fd(), &held) != 0) RaiseErrno();
    if (::stat(r.path.c_str(), &named) == 0 && SameInode(named, held)) return RecordFile(std::move(file));
    // Replaced or deleted while this one waited: lock the file now named.
  }
}

namespace {
class DirectoryTurn : public FileTurn {
 public:
  explicit DirectoryTurn(int fd) : fd_(fd) {}
  ~DirectoryTurn() override { ::close(fd_); }
  DirectoryTurn(const DirectoryTurn&) = delete;
  DirectoryTurn& operator=(const DirectoryTurn&) = delete;

 private:
  int fd_;
};
}  // namespace

std::unique_ptr<FileTurn> DosFiles::TakeTurn(std::string_view dosName, const std::function<void()>& wait) const {
  const Resolved r = Resolve(dosName);
  const size_t slash = r.path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : r.path.substr(0, slash);
  // A directory lock: it needs no write access to the directory and
  // changes nothing in it; it goes with the descriptor.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) throw DosError{kPathNotFound};
    RaiseErrno();
  }
  auto turn = std::make_unique<DirectoryTurn>(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) RaiseErrno();
    wait();
  }
  return turn;
}

RecordFile DosFiles::CreateRecords(std::string_view dosName) const {
  if (dosName.empty()) throw DosError{kBadFileName};
  const Resolved r = Resolve(dosName);
  if (::unlink(r.path.c_str()) != 0 && errno != ENOENT) RaiseErrno();
  const int fd = ::open(r.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) return Records(fd);
  if (errno == ENOENT && r.parentMissing) throw DosError{kPathNotFound};
  RaiseErrno();
}

void DosFiles::AppendLine(std::string_view dosName, std::string_view text) const {
  const Resolved r = Resolve(dosName);
  const int fd = OpenResolved(dosName, r.path, r.parentMissing, O_WRONLY | O_CREAT | O_APPEND);
  std::string line(text);
  line += "\r\n";
  try {
    WriteAll(fd, line, 0, false);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) RaiseErrno();
}

void DosFiles::Delete(std::string_view dosName) const {
  if (dosName.empty()) throw DosError{kBadFileName};
  const Resolved r = Resolve(dosName);
  if (::unlink(r.path.c_str()) == 0) return;
  if (errno == ENOENT && r.parentMissing) throw DosError{kPathNotFound};
  RaiseErrno();
}

void DosFiles::DeleteList(std::string_view dosName) const {
  if (dosName.empty()) throw DosError{kBadFileName};
  const std::string path = Resolve(dosName).path;
  bool trusted = false;
  if (IsLink(path, &trusted) && trusted) {
    if (const std::string target = ListTarget(path); target != path) {
      if (::unlink(target.c_str()) != 0) RaiseErrno();
      return;
    }
  }
  Delete(dosName);  // the name itself: no link, another account's, or one that leads nowhere
}

void DosFiles::Rename(std::string_view fromDos, std::string_view toDos) const {
  if (fromDos.empty() || toDos.empty()) throw DosError{kBadFileName};
  const Resolved from = Resolve(fromDos);
  const Resolved to = Resolve(toDos);
  if (!EntryExists(from.path)) throw DosError{from.parentMissing ? kPathNotFound : kFileNotFound};
  if (EntryExists(to.path)) throw DosError{kFileExists};
  if (::rename(from.path.c_str(), to.path.c_str()) == 0) return;
  if (errno == EXDEV) throw DosError{kRenameAcrossDisks};
  if (errno == ENOENT && to.parentMissing) throw DosError{kPathNotFound};
  RaiseErrno();
}

void DosFiles::Replace(std::string_view fromDos, std::string_view toDos) const {
  if (fromDos.empty() || toDos.empty()) throw DosError{kBadFileName};
  const std::string from = Resolve(fromDos).path;
  const Resolved to = Resolve(toDos);
  const std::string target = ListTarget(to.path);
  // The new file is held open from here, so that what is renamed is the
  // file itself, never a link put in its place.
  Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (in.fd < 0) {
    if (errno == ELOOP) throw DosError{kPathFileAccess};
    RaiseErrno();
  }
  if (struct stat st; ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) throw DosError{kPathFileAccess};
  // The new file keeps the old one's owner (run as root) and permissions
  // where it can, so that the doors' account can still write the list.
  struct stat oldStat {};
  const struct stat* old = ::stat(target.c_str(), &oldStat) == 0 ? &oldStat : nullptr;
  KeepOwnerAndMode(in.fd, old);
  if (!SameEntry(in.fd, from)) throw DosError{kPathFileAccess};
  if (::rename(from.c_str(), target.c_str()) == 0) {
    SyncDirectory(DirectoryOf(target));
    return;
  }
  if (errno == ENOENT && to.parentMissing) throw DosError{kPathNotFound};
  if (errno != EXDEV) RaiseErrno();

  // Another file system: a synced copy beside the target takes its place.
  std::string beside = Join(DirectoryOf(target), BaseName(from));
  if (beside == target) beside += ".TMP";
  CopyAndSync(in.fd, beside, old);
  if (::rename(beside.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(beside.c_str());
    throw DosError{DosErrorFromErrno(err)};
  }
  SyncDirectory(DirectoryOf(target));
  ::unlink(from.c_str());
}

bool DosFiles::SameFile(std::string_view aDos, std::string_view bDos) const {
  struct stat a, b;
  return ::stat(Resolve(aDos).path.c_str(), &a) == 0 && ::stat(Resolve(bDos).path.c_str(), &b) == 0 &&
         SameInode(a, b);
}

bool DosFiles::Exists(std::string_view dosName) const { return IsFile(dosName, true); }

bool DosFiles::ExistsAsSpelled(std::string_view dosName) const { return IsFile(dosName, false); }

bool DosFiles::IsFile(std::string_view dosName, bool anyCase) const {
  if (dosName.empty()) return false;
  const Resolved r = Resolve(dosName, anyCase);
  struct stat st;
  return !r.parentMissing && ::stat(r.path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DosFiles::FEXIST(std::string_view dosName) const {
  if (dosName.empty() || dosName.size() > 64) return false;
  try {
    size_t cut = 0;  // where the last component starts
    for (size_t i = 0; i < dosName.size(); ++i)
      if (IsSeparator(dosName[i]) || (i == 1 && dosName[1] == ':')) cut = i + 1;
    std::string_view pattern = dosName.substr(cut);
    if (pattern.find_first_of("*?") == std::string_view::npos) pattern = DosComponent(pattern);
    else pattern = TrimTrailingBlanks(pattern);
    if (pattern.empty()) return false;
    std::string dir = cut == 0 ? std::string() : Resolve(dosName.substr(0, cut)).path;
    if (dir == ".") dir.clear();
    for (const std::string& entry : ListDirectory(dir)) {
      if (!DosPatternMatch(pattern, entry)) continue;
      struct stat st;
      if (::stat(Join(dir, entry).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return true;
    }
  } catch (...) {
  }
  return false;
}

}  // namespace gw
