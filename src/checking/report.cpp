/*
 * Writes findings as lines, counts them, and merges the findings one report has kept into another.
 */
#include "checking/report.h"

namespace installer::checking {

void Report::Problem(std::string_view where, std::string_view message) {
  ++problems_;
  *out_ << where << ": " << message << '\n';
}

void Report::Warning(std::string_view where, std::string_view message) {
  ++warnings_;
  *out_ << where << ": warning: " << message << '\n';
}

void Report::Take(Report& kept) {
  *out_ << kept.kept_.view();
  problems_ += kept.problems_;
  warnings_ += kept.warnings_;
  // Text and counts are cleared together, so taking the same report again adds nothing.
  kept.kept_.str({});
  kept.problems_ = kept.warnings_ = 0;
}

std::string At(const std::string& file, std::size_t line) {
  return file + ":" + std::to_string(line);
}

}  // namespace installer::checking
