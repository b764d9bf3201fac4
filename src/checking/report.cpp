#include "checking/report.h"

namespace installer::checking {

void Report::Problem(std::string_view where, std::string_view message) {
  ++problems_;
  out_ << where << ": " << message << '\n';
}

void Report::Warning(std::string_view where, std::string_view message) {
  ++warnings_;
  out_ << where << ": warning: " << message << '\n';
}

std::string At(const std::string& file, std::size_t line) {
  return file + ":" + std::to_string(line);
}

}  // namespace installer::checking
