#pragma once
// A small file of the medium read whole from one open file: what is
// decided about it (a checksum, a signature) and what is read from it are
// the same bytes.

#include <cstddef>
#include <string>

namespace installer {

struct SmallFile {
  enum class Status {
    kAbsent,      // no file of that name, nor any that could have it
    kUnreadable,  // there, but not a regular file or not readable: `error`
    kRead,
  };
  Status status = Status::kAbsent;
  int error = 0;  // errno, when unreadable
  std::string text;
};

// Reads the file at `path`, opened once without blocking (a FIFO cannot
// hold the open). Not a regular file is unreadable with EISDIR or EINVAL;
// a symbolic link that leads nowhere with ENOENT; more than `limit` bytes
// with EFBIG.
SmallFile ReadSmallFile(const std::string& path, std::size_t limit);

// As ReadSmallFile, from the open file `fd` (left open): kRead or
// kUnreadable.
SmallFile ReadOpenFile(int fd, std::size_t limit);

}  // namespace installer
