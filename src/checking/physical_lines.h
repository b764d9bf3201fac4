#pragma once
// The physical lines of a file, read block by block: each line (its
// newline included when it has one) stays valid until the next call.

#include <cstddef>
#include <string>
#include <string_view>

namespace installer::checking {

class PhysicalLines {
 public:
  explicit PhysicalLines(int fd) : fd_(fd) {}

  // False at the end of the file, or on a read error (then error() says
  // which).
  bool Next(std::string_view& line);
  int error() const { return error_; }

 private:
  // Reads the next block behind what is left of the last one; a line
  // longer than the buffer makes it grow.
  bool Fill();

  static constexpr std::size_t kBlock = 1 << 16;
  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;  // the next line's first character
  std::size_t end_ = 0;    // the end of what was read
  bool at_end_ = false;
  int error_ = 0;
};

}  // namespace installer::checking
