#pragma once
// The table of contents read as the installer reads it, with a finding for
// every line it would misread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checking/report.h"

namespace installer::checking {

// An entry line that names something to extract.
struct CheckedEntry {
  std::size_t line = 0;               // line number in the file (1-based)
  char kind = 0;                      // column 3: 'F', 'D' or another character
  std::string volume;                 // columns 65-66
  std::optional<std::uint64_t> size;  // the size field, when it reads cleanly
  int module = 0;                     // columns 0-1
  // Its place among the lines of its module that are not module headers,
  // counted from 1 in the order the installer reads them.
  std::size_t module_line = 0;
  // The first line of its package as the selection takes it: entries
  // with the same number load together.
  std::size_t package = 0;
  bool required = false;  // a required line: taken with every package of its module
  // The member names loading hands to the extractor, trailing '/' removed.
  std::vector<std::string> members;
};

// Checks the table of contents at `path` (as `name` in findings): lines of
// at most 511 characters, each field in its columns, module numbers 01 to
// 99 without gaps, each module led by its header, continuation lines only
// where the package selection takes them with an optional package. Returns
// the entries, or nullopt when the file cannot be read (errno tells why).
std::optional<std::vector<CheckedEntry>> CheckTableOfContents(const std::string& path,
                                                              const std::string& name,
                                                              Report& report);
// As above, reading the file open on `fd` (left open).
std::optional<std::vector<CheckedEntry>> CheckTableOfContents(int fd, const std::string& name,
                                                              Report& report);

// `name` with trailing slashes removed ("tools/" and "tools" are one
// member to the extractor).
std::string WithoutTrailingSlashes(std::string name);

}  // namespace installer::checking
