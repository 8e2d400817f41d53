// Whether two names or descriptors reach the same file: the same device and
// inode, which a second name (a link, a bind mount, another spelling) does
// not change.
//
//   SameInode      two stat results
//   SameOpenFile   two open descriptors
#pragma once

#include <sys/stat.h>

namespace gw {

bool SameInode(const struct stat& a, const struct stat& b);
bool SameOpenFile(int a, int b);

}  // namespace gw
