#pragma once
// Opening a file below a directory without ever leaving it: the path is
// walked from the directory's descriptor one component at a time, and a
// symbolic link is followed only while what it names stays below the
// directory.

#include <string_view>

namespace installer {

// Opens `path` (relative) below the open directory `directory` with
// `flags` (O_CLOEXEC is added). Each directory component is opened with
// O_NOFOLLOW | O_DIRECTORY from the one before it; a symbolic link, in a
// directory component or at the end, is read and its target walked in its
// place. Returns the descriptor, or -1 with errno: EXDEV when the path is
// absolute, or when a ".." component or a link's target leads above
// `directory` (nothing outside is opened, not even the final file); ELOOP
// after 40 links; otherwise as openat(2).
int OpenBeneath(int directory, std::string_view path, int flags);

}  // namespace installer
