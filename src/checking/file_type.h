#pragma once
// The type of a file or an archive member in words, for findings.

#include <sys/types.h>

namespace installer::checking {

// "a regular file", "a directory", ...; 0, a member's hard link, is "a
// hard link".
const char* TypeName(mode_t type);

}  // namespace installer::checking
