#include "platform/Dos.h"

#include <cerrno>

namespace gw {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENOMEM: return kOutOfMemory;
    case ENAMETOOLONG: return kBadFileName;
    case EISDIR:
    case EEXIST:
    case EBUSY: return kPathFileAccess;
    case EBADF: return kBadFileNameOrNumber;
    case ENXIO:
    case ENODEV: return kDiskNotReady;
    default: return kDeviceIoError;
  }
}

const char* DosErrorText(int number) {
  for (const DosErrorMeaning& e : kDosErrorMeanings)
    if (e.number == number) return e.meaning;
  return nullptr;
}

void RaiseErrno() { throw DosError{DosErrorFromErrno(errno)}; }

}  // namespace gw
