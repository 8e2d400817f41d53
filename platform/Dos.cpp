#include "platform/Dos.h"

#include <cerrno>

namespace gw {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return 53;   // file not found
    case ENOTDIR: return 76;  // path not found
    case EACCES:
    case EPERM:
    case EROFS: return 70;    // permission denied
    case ENOSPC:
    case EDQUOT: return 61;   // disk full
    case EMFILE:
    case ENFILE: return 67;   // too many files
    case ENOMEM: return 7;    // out of memory
    case ENAMETOOLONG: return 64;  // bad file name
    case EISDIR:
    case EEXIST:
    case EBUSY: return 75;    // path/file access error
    case EBADF: return 52;    // bad file name or number
    case ENXIO:
    case ENODEV: return 71;   // disk (device) not ready
    default: return 57;       // device I/O error
  }
}

void RaiseErrno() { throw DosError{DosErrorFromErrno(errno)}; }

}  // namespace gw
