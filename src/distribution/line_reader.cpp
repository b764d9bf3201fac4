#include "distribution/line_reader.h"

#include <cstring>

namespace installer {

LineReader::LineReader(const std::string& path)
    : file_(std::fopen(path.c_str(), "r")) {}

LineReader::~LineReader() { Close(); }

void LineReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  if (file_ == nullptr) return false;
  char buffer[kLineMax + 1];
  if (std::fgets(buffer, sizeof buffer, file_) == nullptr) return false;
  // fgets stops at the newline; a NUL byte inside the line ends the text.
  line.assign(buffer, std::strlen(buffer));
  return true;
}

}  // namespace installer
