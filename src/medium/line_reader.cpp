/*
 * Hands out a text file line by line: the constructor opens the descriptor and, if that worked,
 * builds a scanner on it, from which Next copies line after line.
 */
#include "medium/line_reader.h"

#include <unistd.h>

#include <cstdint>

#include "system/file_access.h"

namespace installer {

LineReader::LineReader(const std::string& path) : fd_(OpenForReading(path)) {
  if (fd_ >= 0) scanner_ = std::make_unique<LineScanner>(fd_);
}

LineReader::LineReader(const std::string& path, FileFailure on_failure) : LineReader(path) {
  on_failure_ = std::move(on_failure);
  path_ = path;
  if (fd_ < 0 && on_failure_) on_failure_(path_);
}

LineReader::~LineReader() { Close(); }

void LineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  // With -1 stored, a second Close, such as the destructor's after an explicit one, does nothing,
  // and Next returns false.
  fd_ = -1;
}

bool LineReader::failed() const { return scanner_ && scanner_->failed(); }

bool LineReader::Next(std::string& line) {
  line.clear();
  if (fd_ < 0) return false;
  std::string_view raw;
  std::int64_t offset;
  if (!scanner_->Next(raw, offset)) {
    if (scanner_->failed() && on_failure_) on_failure_(path_);
    return false;
  }
  line.assign(LineScanner::Text(raw));
  return true;
}

}  // namespace installer
