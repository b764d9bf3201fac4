#pragma once
// What checkmedium found: one line per finding on its output stream,
// "WHERE: message" (WHERE a file, FILE:LINE, an archive or an installed
// path), warnings marked as such; the counts decide the exit status.

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace installer::checking {

class Report {
 public:
  explicit Report(std::ostream& out) : out_(&out) {}
  // Keeps its findings until another report takes them (findings made on
  // another thread, handed over in order).
  Report() : out_(&kept_) {}
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Something the installer would misread or that differs from the medium.
  void Problem(std::string_view where, std::string_view message);
  // Something worth knowing that loads as the vendor meant (members no
  // entry names, members unsafe to extract as root).
  void Warning(std::string_view where, std::string_view message);

  std::size_t problems() const { return problems_; }
  std::size_t warnings() const { return warnings_; }

  // Appends the findings `kept` has kept, with their counts, and empties it.
  void Take(Report& kept);

 private:
  std::ostringstream kept_;
  std::ostream* out_;
  std::size_t problems_ = 0;
  std::size_t warnings_ = 0;
};

// "FILE:LINE".
std::string At(const std::string& file, std::size_t line);

}  // namespace installer::checking
