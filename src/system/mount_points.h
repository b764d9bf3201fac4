#pragma once
// Mount points below a directory: a recursive removal must not reach into
// another mounted file system, a bind mount of a directory on the same file
// system included (which the remove command cannot tell apart).

#include <string>

namespace installer {

// True when `name` in the open directory `parent` (not following a final
// link) is a mount point, or a mount point lies anywhere below it. Mount
// points below are read from /proc/self/mountinfo; without it only `name`
// itself is checked.
bool HasMountAtOrBelow(int parent, const std::string& name);

// A mount point field of /proc/self/mountinfo with its octal escapes
// ("\040" for a blank, "\134" for a backslash, ...) decoded.
std::string DecodeMountField(const std::string& field);

}  // namespace installer
