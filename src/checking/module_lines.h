#pragma once
// One module's lines in file order, as the selection gathers them into the
// module file: its header first, continuation lines only below an optional
// package line. Fed line by line; its findings are kept until the modules
// the installer asks about are known.

#include <cstddef>
#include <string>
#include <string_view>

#include "checking/report.h"

namespace installer::checking {

class ModuleLines {
 public:
  // Module `module` of the table of contents `name` (which must outlive
  // it), for "FILE:LINE".
  ModuleLines(int module, const std::string& name);

  // The module's next line. Returns the line number of the first line of
  // the package it belongs to as the selection takes it (a continuation
  // line's is its package's), or 0 for a module header.
  std::size_t Add(std::string_view line, std::size_t line_number);

  std::size_t first_line() const { return first_line_; }
  const std::string& first_number() const { return first_number_; }
  Report& findings() { return findings_; }

 private:
  enum class Above { kNothing, kOptional, kRequired, kOther };
  std::string number_;
  const std::string& name_;
  std::size_t first_line_ = 0;
  std::string first_number_;  // columns 0-1 of its first line
  std::string reference_;     // flag and title of the line continuations follow
  Above above_ = Above::kNothing;
  std::size_t package_ = 0;  // the first line of the package lines join
  Report findings_;
};

}  // namespace installer::checking
