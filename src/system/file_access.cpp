#include "system/file_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/working_files.h"

namespace installer {

namespace {
// The leaf of `path` in the run's private directory, or empty.
std::string WorkingLeaf(const std::string& path) {
  const WorkingFiles* files = WorkingFiles::Active();
  return files != nullptr ? std::string(files->LeafOf(path)) : std::string();
}

bool Readable(const struct stat& status) {
  return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}
}  // namespace

int OpenFile(const std::string& path, int flags) {
  const std::string leaf = WorkingLeaf(path);
  if (!leaf.empty()) return WorkingFiles::Active()->Open(leaf, flags);
  return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0600);
}

int OpenForReading(const std::string& path) {
  // Looked at before it is opened: opening a FIFO waits for a writer, and
  // opening a device can act on it.
  struct stat status {};
  if (StatFile(path, &status) != 0) return -1;
  if (!Readable(status)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = OpenFile(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  // It may have been replaced in between.
  if (::fstat(fd, &status) != 0 || !Readable(status)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int UnlinkFile(const std::string& path) {
  const std::string leaf = WorkingLeaf(path);
  if (!leaf.empty()) return ::unlinkat(WorkingFiles::Active()->directory_fd(), leaf.c_str(), 0);
  return ::unlink(path.c_str());
}

int StatFile(const std::string& path, struct stat* status) {
  const std::string leaf = WorkingLeaf(path);
  if (!leaf.empty())
    return ::fstatat(WorkingFiles::Active()->directory_fd(), leaf.c_str(), status,
                     AT_SYMLINK_NOFOLLOW);
  return ::stat(path.c_str(), status);
}

}  // namespace installer
