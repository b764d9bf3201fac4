#pragma once
// An archive of the medium, opened once for a whole load: everything
// decided about it and everything extracted from it is read from this one
// open file, whatever happens to its name meanwhile.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace installer {

class ArchiveFile {
 public:
  // Opens `path` for reading when it is a regular file. Never blocks: a
  // FIFO, a device, a socket or a directory is not read (error() says why).
  explicit ArchiveFile(std::string path);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Why the archive could not be opened; empty when it was.
  const std::string& error() const { return error_; }
  // Its size in bytes when it was opened.
  long long size() const { return size_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::string error_;
  long long size_ = 0;
};

// Reads up to `size` bytes of the open archive `fd` at `*offset` (and
// advances it), or from the file's own position when `offset` is null (a
// pipe). Retried when interrupted; -1 on an error (errno tells why).
ssize_t ReadArchiveBytes(int fd, char* buffer, std::size_t size, std::uint64_t* offset);

}  // namespace installer
