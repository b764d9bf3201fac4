#include "selection/selection_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "console/file_failure.h"
#include "system/file_access.h"
#include "system/file_io.h"

namespace installer {

namespace {
constexpr std::size_t kWriteBuffer = 1 << 16;

int OpenOrExit(Console& console, const std::string& path, int flags) {
  const int fd = OpenFile(path, flags);
  if (fd < 0) ExitOnFileError(console, path);
  return fd;
}
}  // namespace

InputLines::InputLines(Console& console, const std::string& path)
    : console_(console), path_(path), fd_(OpenOrExit(console, path, O_RDONLY)), scanner_(fd_) {}

InputLines::~InputLines() { ::close(fd_); }

bool InputLines::Next(std::string_view& line) {
  bool whole;
  return Next(line, whole);
}

bool InputLines::Next(std::string_view& line, bool& whole) {
  std::string_view raw;
  std::int64_t offset;
  if (!scanner_.Next(raw, offset)) {
    if (scanner_.failed()) ExitOnFileError(console_, path_);
    return false;
  }
  line = LineScanner::Text(raw);
  whole = line.size() == raw.size();
  return true;
}

// Emptying a file at open (O_TRUNC) makes ext4 start writing it to disk
// when it is closed, which costs milliseconds per file on every module.
// Writing over the old content and cutting the file behind the last byte
// written leaves the same content without that.
OutputFile::OutputFile(Console& console, const std::string& path, Mode mode)
    : console_(console),
      path_(path),
      fd_(OpenOrExit(console, path, O_WRONLY | O_CREAT)),
      mode_(mode) {
  if (mode == Mode::kAppend) {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) Fail();
    position_ = end;
  }
  buffer_.reserve(kWriteBuffer);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Fail() {
  const int error = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  errno = error;
  ExitOnFileError(console_, path_);
}

void OutputFile::Close() {
  Flush();
  if (mode_ == Mode::kReplace && Io().Truncate(fd_, position_) != 0) Fail();
  const int fd = fd_;
  fd_ = -1;
  // The last report of a deferred write error (a full or remote file
  // system) comes from close.
  if (Io().Close(fd) != 0) ExitOnFileError(console_, path_);
}

void OutputFile::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = Io().Write(fd_, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) Fail();
    if (done == 0) {
      errno = ENOSPC;
      Fail();
    }
    data += done;
    size -= static_cast<std::size_t>(done);
    position_ += done;
  }
}

void OutputFile::Flush() {
  WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void OutputFile::Write(std::string_view text) {
  if (buffer_.size() + text.size() > kWriteBuffer) Flush();
  if (text.size() >= kWriteBuffer)
    WriteOut(text.data(), text.size());
  else
    buffer_.append(text);
}

bool OutputFile::CopyFrom(int in, std::int64_t offset, std::int64_t length) {
  Flush();
  off_t in_offset = static_cast<off_t>(offset);
  off_t* in_at = offset < 0 ? nullptr : &in_offset;
  if (offset < 0) length = INT64_MAX;
  bool kernel_copy = true;
  while (length > 0) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::int64_t>(length, std::int64_t{1} << 30));
    ssize_t done;
    if (kernel_copy) {
      done = Io().CopyRange(in, in_at, fd_, chunk);
      if (done < 0 && errno != EINTR) {
        // Not between these files (another file system, a pipe): copy
        // through a buffer instead.
        kernel_copy = false;
        continue;
      }
    } else {
      char block[kWriteBuffer];
      const std::size_t want = std::min(chunk, sizeof block);
      done = in_at ? ::pread(in, block, want, *in_at) : Io().Read(in, block, want);
      if (done > 0) {
        WriteOut(block, static_cast<std::size_t>(done));
        if (in_at) *in_at += done;
        length -= done;
        continue;
      }
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    if (done == 0) {
      if (offset < 0) return true;  // copied to the end of `in`
      errno = EIO;                  // the file ended early
      return false;
    }
    if (kernel_copy) {
      position_ += done;
      length -= done;
    }
  }
  return true;
}

void RemoveOrExit(Console& console, const std::string& path) {
  if (UnlinkFile(path) != 0) ExitOnFileError(console, path);
}

std::string ModuleKey(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "%02d", n);
  return std::string(key, 2);
}

}  // namespace installer
