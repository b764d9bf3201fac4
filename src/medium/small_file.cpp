#include "medium/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace installer {

SmallFile ReadSmallFile(const std::string& path, std::size_t limit) {
  SmallFile file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // No file can have the name: no such entry, a component that is no
    // directory, or a name too long to denote anything.
    // A symbolic link that leads nowhere is a file that cannot be read.
    struct stat link {};
    const int error = errno;
    const bool absent = (error == ENOENT && ::lstat(path.c_str(), &link) != 0) ||
                        error == ENOTDIR || error == ENAMETOOLONG;
    file.status = absent ? SmallFile::Status::kAbsent : SmallFile::Status::kUnreadable;
    file.error = error;
    return file;
  }
  SmallFile read = ReadOpenFile(fd, limit);
  ::close(fd);
  return read;
}

SmallFile ReadOpenFile(int fd, std::size_t limit) {
  SmallFile file;
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) break;
      if (file.text.size() + static_cast<std::size_t>(got) > limit) {
        error = EFBIG;
        break;
      }
      file.text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  if (error != 0) {
    file.status = SmallFile::Status::kUnreadable;
    file.error = error;
    file.text.clear();
    return file;
  }
  file.status = SmallFile::Status::kRead;
  return file;
}

}  // namespace installer
