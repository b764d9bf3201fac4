/*
 * Hands out a file's lines through a LineScanner; a reader built with a Console ends the run on an
 * error, one without it just stops.
 */
#include "distribution/line_reader.h"

#include <unistd.h>

#include <cstdint>

#include "dialogue/exit.h"
#include "distribution/file_access.h"
#include "distribution/line_scanner.h"
#include "messages/console.h"

namespace installer {

LineReader::LineReader(const std::string& path) : fd_(OpenForReading(path)) {
  if (fd_ >= 0) scanner_ = std::make_unique<LineScanner>(fd_);
}

LineReader::LineReader(Console& console, const std::string& path) : LineReader(path) {
  console_ = &console;
  path_ = path;
  if (fd_ < 0) {
    console.perror(path);
    exite(1);
  }
}

LineReader::~LineReader() { Close(); }

void LineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close harmless, as when the destructor follows an explicit one, and lets Next
  // return false afterwards.
  fd_ = -1;
}

bool LineReader::failed() const { return scanner_ && scanner_->failed(); }

bool LineReader::Next(std::string& line) {
  // Cleared first, so a false return leaves the line empty.
  line.clear();
  if (fd_ < 0) return false;
  std::string_view raw;
  std::int64_t offset;
  if (!scanner_->Next(raw, offset)) {
    if (scanner_->failed() && console_ != nullptr) {
      console_->perror(path_);
      exite(1);
    }
    return false;
  }
  line.assign(LineScanner::Text(raw));
  return true;
}

}  // namespace installer
