#pragma once
// Splits a file descriptor's bytes into the lines LineReader reads (at most
// 511 bytes, up to and including a newline), reporting where each starts,
// so a reader can later copy lines by their byte ranges. Reads in large
// blocks; memory stays at one block whatever the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace installer {

// The longest line read in one piece; a longer line is read as two (or
// more) lines.
inline constexpr std::size_t kLineMax = 511;

class LineScanner {
 public:
  // Reads `fd` from its current position, which counts as offset 0 unless
  // `start_offset` says otherwise. Does not own `fd`.
  explicit LineScanner(int fd, std::int64_t start_offset = 0);

  // The next line's raw bytes (a NUL byte may stand inside them) and its
  // offset. False at the end of the file or on a read error (see failed();
  // errno then tells why).
  bool Next(std::string_view& raw, std::int64_t& offset);
  bool failed() const { return failed_; }

  // The text LineReader gives for a raw line: up to its first NUL byte.
  static std::string_view Text(std::string_view raw);

 private:
  bool Fill();

  int fd_;
  // Left uninitialised: a scanner is made for every file read.
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // first unread byte in buffer_
  std::size_t end_ = 0;    // one past the last byte in buffer_
  std::int64_t offset_;    // file offset of buffer_[begin_]
  bool eof_ = false;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace installer
