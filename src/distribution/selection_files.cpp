#include "distribution/selection_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "dialogue/exit.h"
#include "distribution/line_reader.h"
#include "messages/console.h"

namespace installer {

namespace {
constexpr std::size_t kWriteBuffer = 1 << 16;

[[noreturn]] void Fail(Console& console, const std::string& path) {
  console.perror(path);
  exite(1);
}

int OpenOrExit(Console& console, const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) Fail(console, path);
  return fd;
}
}  // namespace

InputLines::InputLines(Console& console, const std::string& path)
    : fd_(OpenOrExit(console, path, O_RDONLY)), scanner_(fd_) {}

InputLines::~InputLines() { ::close(fd_); }

bool InputLines::Next(std::string_view& line) {
  bool whole;
  return Next(line, whole);
}

bool InputLines::Next(std::string_view& line, bool& whole) {
  std::string_view raw;
  std::int64_t offset;
  if (!scanner_.Next(raw, offset)) return false;
  line = LineScanner::Text(raw);
  whole = line.size() == raw.size();
  return true;
}

// Emptying a file at open (O_TRUNC) makes ext4 start writing it to disk
// when it is closed, which costs milliseconds per file on every module.
// Writing over the old content and cutting the file behind the last byte
// written leaves the same content without that.
OutputFile::OutputFile(Console& console, const std::string& path, Mode mode)
    : fd_(OpenOrExit(console, path, O_WRONLY | O_CREAT)), mode_(mode) {
  if (mode == Mode::kAppend) {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) {
      ::close(fd_);
      Fail(console, path);
    }
    position_ = end;
  }
  buffer_.reserve(kWriteBuffer);
}

OutputFile::~OutputFile() {
  Flush();
  if (mode_ == Mode::kReplace && ::ftruncate(fd_, position_) != 0) {
    // Cannot happen to a regular file open for writing.
  }
  ::close(fd_);
}

void OutputFile::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd_, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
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
      done = ::copy_file_range(in, in_at, fd_, nullptr, chunk, 0);
      if (done < 0 && errno != EINTR) {
        // Not between these files (another file system, a pipe): copy
        // through a buffer instead.
        kernel_copy = false;
        continue;
      }
    } else {
      char block[kWriteBuffer];
      const std::size_t want = std::min(chunk, sizeof block);
      done = in_at ? ::pread(in, block, want, *in_at) : ::read(in, block, want);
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

void RequireOpen(Console& console, const LineReader& reader, const std::string& path) {
  if (!reader.is_open()) Fail(console, path);
}

void RemoveOrExit(Console& console, const std::string& path) {
  if (std::remove(path.c_str()) != 0) Fail(console, path);
}

std::string ModuleKey(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "%02d", n);
  return std::string(key, 2);
}

}  // namespace installer
