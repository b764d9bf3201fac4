#pragma once
// Reads a text file the way every reader of the medium and the working
// files does: lines of at most 511 characters with their newline, so a
// longer line is read as two (or more) lines. Only a regular file is read
// (see OpenForReading); a working file is opened through the private
// directory.

#include <memory>
#include <string>

#include "medium/line_scanner.h"
#include "system/file_access.h"

namespace installer {

class LineReader {
 public:
  // Opens `path` for reading; check is_open(). A read error ends the lines
  // as the end of the file would; failed() tells them apart.
  explicit LineReader(const std::string& path);
  // Opens `path` for reading; a file that cannot be opened or read is
  // handed to `on_failure`.
  LineReader(const std::string& path, FileFailure on_failure);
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
  FileFailure on_failure_;
  std::string path_;
};

}  // namespace installer
