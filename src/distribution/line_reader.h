#pragma once
// Reads a text file the way every reader of the medium and the working
// files does: lines of at most 511 characters with their newline, so a
// longer line is read as two (or more) lines.

#include <cstdio>
#include <string>

namespace installer {

inline constexpr std::size_t kLineMax = 511;

class LineReader {
 public:
  // Opens `path` for reading; check is_open().
  explicit LineReader(const std::string& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool is_open() const { return file_ != nullptr; }
  // Reads the next line into `line`, its newline kept when it was read.
  // Returns false at the end of the file.
  bool Next(std::string& line);
  void Close();

 private:
  std::FILE* file_;
};

}  // namespace installer
