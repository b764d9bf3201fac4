#pragma once
// The calls through which the installer reads and writes its own files
// (working files, the table of contents, translation files). The real
// calls are the POSIX ones; a test puts a failing one in place to see that
// every error is reported.

#include <sys/types.h>

#include <cstddef>

namespace installer {

class FileIo {
 public:
  virtual ~FileIo() = default;
  // As read(2), write(2), ftruncate(2), close(2) and copy_file_range(2).
  virtual ssize_t Read(int fd, void* buffer, std::size_t size);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Truncate(int fd, off_t length);
  virtual int Close(int fd);
  virtual ssize_t CopyRange(int in, off_t* in_offset, int out, std::size_t size);
};

// The calls in effect: the real ones unless a ScopedFileIo says otherwise.
FileIo& Io();

// Puts `io` in effect for its own lifetime.
class ScopedFileIo {
 public:
  explicit ScopedFileIo(FileIo& io);
  ~ScopedFileIo();
  ScopedFileIo(const ScopedFileIo&) = delete;
  ScopedFileIo& operator=(const ScopedFileIo&) = delete;

 private:
  FileIo* previous_;
};

}  // namespace installer
