#pragma once
// How the installer opens, examines and deletes its own files. A path that
// names a file of the run's private directory goes through the directory's
// descriptor (WorkingFiles), never following a link; any other path is
// taken as given.

#include <sys/stat.h>

#include <functional>
#include <string>

namespace installer {

// What a reader does when its file cannot be opened or read: it is handed
// the file's path (errno tells why) and is expected not to return.
using FileFailure = std::function<void(const std::string& path)>;

// As open(2), close-on-exec, with mode 0600 for a file created.
int OpenFile(const std::string& path, int flags);

// Opens `path` for reading when it is a regular file, or a directory (which
// opens as open(2) opens it; reading it then fails). Never blocks and never
// opens anything else: a FIFO, a device or a socket is refused (-1, errno
// EINVAL) before it is opened. As open(2) otherwise.
int OpenForReading(const std::string& path);

// As unlink(2).
int UnlinkFile(const std::string& path);
// As stat(2); a working file's own status, a link not followed.
int StatFile(const std::string& path, struct stat* status);

}  // namespace installer
