/*
 * Cuts the bytes of a descriptor into lines from one 64 KiB buffer. Next looks for a newline in
 * the unread bytes between begin_ and end_ and calls Fill only when they hold neither a newline
 * nor a full-length line. A returned view points into that buffer, so the next call to Next may
 * overwrite it.
 */
#include "medium/line_scanner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system/file_io.h"

namespace installer {

namespace {
constexpr std::size_t kBlock = 1 << 16;
}  // namespace

LineScanner::LineScanner(int fd, std::int64_t start_offset)
    : fd_(fd), buffer_(new char[kBlock]), offset_(start_offset) {}

std::string_view LineScanner::Text(std::string_view raw) {
  return raw.substr(0, std::min(raw.size(), raw.find('\0')));
}

// Next calls this with fewer than kLineMax unread bytes, so there is always room to read more.
bool LineScanner::Fill() {
  // Keep the unread tail, then top the block up.
  std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < kBlock) {
    const ssize_t got = Io().Read(fd_, buffer_.get() + end_, kBlock - end_);
    if (got < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_ = errno;
      return false;
    }
    if (got == 0) {
      eof_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(got);
  }
  return true;
}

bool LineScanner::Next(std::string_view& raw, std::int64_t& offset) {
  std::size_t length = 0;
  for (;;) {
    const std::size_t available = end_ - begin_;
    const std::size_t window = std::min(available, kLineMax);
    const void* newline = std::memchr(buffer_.get() + begin_, '\n', window);
    if (newline != nullptr) {
      length =
          static_cast<std::size_t>(static_cast<const char*>(newline) - (buffer_.get() + begin_)) +
          1;
      break;
    }
    // A line of 600 characters and a newline comes out as 511 bytes, then 90.
    if (available >= kLineMax) {
      length = kLineMax;
      break;
    }
    if (eof_) {
      if (available == 0) return false;
      length = available;
      break;
    }
    if (failed_ || !Fill()) {
      // failed_ stays set, so a later call that needs more bytes reads nothing and reports the
      // first error again.
      errno = error_;
      return false;
    }
  }
  raw = std::string_view(buffer_.get() + begin_, length);
  offset = offset_;
  begin_ += length;
  offset_ += static_cast<std::int64_t>(length);
  return true;
}

}  // namespace installer
