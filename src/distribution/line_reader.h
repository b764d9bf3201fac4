#pragma once
// Reads a text file the way every reader of the medium and the working
// files does: lines of at most 511 characters with their newline, so a
// longer line is read as two (or more) lines. Only a regular file is read
// (see OpenForReading); a working file is opened through the private
// directory.

#include <memory>
#include <string>

namespace installer {

class Console;
class LineScanner;

inline constexpr std::size_t kLineMax = 511;

class LineReader {
 public:
  // Opens `path` for reading; check is_open(). A read error ends the lines
  // as the end of the file would; failed() tells them apart.
  explicit LineReader(const std::string& path);
  // Opens `path` for reading; a file that cannot be opened or read is
  // reported under its name and ends the run through exite(1).
  LineReader(Console& console, const std::string& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool is_open() const { return fd_ >= 0; }
  bool failed() const;
  // Reads the next line into `line`, its newline kept when it was read; a
  // NUL byte ends the text. Returns false at the end of the file.
  bool Next(std::string& line);
  void Close();

 private:
  int fd_;
  std::unique_ptr<LineScanner> scanner_;
  Console* console_ = nullptr;
  std::string path_;
};

}  // namespace installer
