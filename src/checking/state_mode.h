#pragma once
// checkmedium --state: which packages of the medium an install directory
// holds, for programs. The medium is checked as always; the installed
// tree's findings go to the packages instead of the report.

#include <cstddef>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "checking/installed_comparison.h"
#include "checking/package_states.h"
#include "checking/report.h"
#include "checking/toc_check.h"

namespace installer::checking {

class StateMode {
 public:
  // `medium_dir` and `install_dir` as given (made absolute for the
  // report); whether the install directory exists.
  StateMode(const std::string& medium_dir, const std::string& install_dir,
            bool install_dir_exists, bool interrupted_load);

  // Reads the packages of the table of contents at `toc` and the
  // selection file `selection` ("-": standard input; empty: none), for
  // `entries`. On failure says why on `err` and returns the exit status.
  std::optional<int> Prepare(const std::string& toc, const std::string& selection,
                             const std::vector<CheckedEntry>& entries, std::ostream& err);

  // Where the comparison's findings go: nowhere but the packages.
  Report& comparison_report() { return comparison_report_; }
  // Hands the comparison's findings to the packages.
  void Observe(InstalledComparison& comparison);

  // The report, as JSON on `out`.
  void Write(std::ostream& out);

 private:
  StateReport report_;
  std::optional<PackageStates> states_;
  Report comparison_report_;
};

// `path` made absolute from the current directory, "." and ".."
// components and trailing slashes removed; links are not resolved.
std::string AbsolutePath(const std::string& path);

}  // namespace installer::checking
