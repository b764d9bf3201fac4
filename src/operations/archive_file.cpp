/*
 * Opens an archive by name, accepting regular files alone, and reads bytes from an open
 * descriptor. A failed open leaves the descriptor at -1 and the reason in the error text.
 */
#include "operations/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace installer {

ArchiveFile::ArchiveFile(std::string path) : path_(std::move(path)) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; the
  // type is then taken from the open file itself.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error_ = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error_ = S_ISDIR(status.st_mode) ? "is a directory, not an archive"
                                     : "not a regular file: an archive is never read from it";
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Set only after the checks have passed: on the failing paths the descriptor is closed below,
    // and the destructor finds nothing to close.
    fd_ = fd;
    size_ = static_cast<long long>(status.st_size);
    return;
  }
  ::close(fd);
}

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

ssize_t ReadArchiveBytes(int fd, char* buffer, std::size_t size, std::uint64_t* offset) {
  ssize_t got;
  do {
    got =
        offset ? ::pread(fd, buffer, size, static_cast<off_t>(*offset)) : ::read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  // Only bytes received move the offset: 512 read at 4096 make it 4608, while end of file or an
  // error leaves it.
  if (got > 0 && offset) *offset += static_cast<std::uint64_t>(got);
  return got;
}

}  // namespace installer
