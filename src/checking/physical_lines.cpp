/*
 * Cuts the bytes of a descriptor into lines that keep their newline, using a buffer that Fill tops
 * up when no whole line is left in it.
 */
#include "checking/physical_lines.h"

#include <unistd.h>

#include <cerrno>

namespace installer::checking {

// The view points into buffer_, so it holds only until the next call. False means the end or a
// read error, which sets error_.
bool PhysicalLines::Next(std::string_view& line) {
  for (;;) {
    const std::size_t newline = std::string_view(buffer_.data(), end_).find('\n', start_);
    if (newline != std::string_view::npos) {
      line = std::string_view(buffer_).substr(start_, newline + 1 - start_);
      start_ = newline + 1;
      return true;
    }
    if (at_end_) {
      if (start_ == end_) return false;
      line = std::string_view(buffer_).substr(start_, end_ - start_);
      start_ = end_;
      return true;
    }
    if (!Fill()) return false;
  }
}

bool PhysicalLines::Fill() {
  // Moves the unread tail to the front, so the buffer grows only as far as an unfinished line
  // needs.
  buffer_.erase(0, start_);
  end_ -= start_;
  start_ = 0;
  if (buffer_.size() < end_ + kBlock) buffer_.resize(end_ + kBlock);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = errno;
      return false;
    }
    if (got == 0) at_end_ = true;
    end_ += static_cast<std::size_t>(got);
    return true;
  }
}

}  // namespace installer::checking
