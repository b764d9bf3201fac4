/*
 * Routes file reads and writes through one replaceable object: Io() hands out whatever g_current
 * points to, at first the plain POSIX forwarder g_posix.
 */
#include "system/file_io.h"

#include <unistd.h>

namespace installer {

namespace {
FileIo g_posix;
FileIo* g_current = &g_posix;
}  // namespace

ssize_t FileIo::Read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

ssize_t FileIo::Write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int FileIo::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int FileIo::Close(int fd) { return ::close(fd); }

ssize_t FileIo::CopyRange(int in, off_t* in_offset, int out, std::size_t size) {
  return ::copy_file_range(in, in_offset, out, nullptr, size, 0);
}

FileIo& Io() { return *g_current; }

// Remembers the FileIo it displaces, so nested scopes unwind correctly when destroyed in reverse
// order.
ScopedFileIo::ScopedFileIo(FileIo& io) : previous_(g_current) { g_current = &io; }

ScopedFileIo::~ScopedFileIo() { g_current = previous_; }

}  // namespace installer
