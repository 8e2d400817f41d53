// Whether two names or descriptors reach the same file: the same device and
// inode, which a second name (a link, a bind mount, another spelling) does
// not change.
//
//   SameInode      two stat results
//   SameOpenFile   two open descriptors
//   TtyDevice      the terminal device behind a descriptor
//   OpenOwnWriter  the file on a descriptor opened again, for writing
#pragma once

#include <sys/stat.h>

namespace gw {

bool SameInode(const struct stat& a, const struct stat& b);
bool SameOpenFile(int a, int b);
// The terminal device behind a descriptor (through /dev/tty too); 0 for none.
unsigned TtyDevice(int fd);
// The file open on `fd` opened again through /proc/self/fd for writing
// without waiting, a description of our own, so that the file status flags
// of the one handed to us stay as they are; -1 when it cannot be had or is
// not the same file.
int OpenOwnWriter(int fd);

}  // namespace gw
