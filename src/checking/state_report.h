#pragma once
// The state of every package of a medium in an install directory, as one
// JSON object for programs: the medium, the install directory, and one
// element per package in table-of-contents order.

#include <string>
#include <vector>

#include "checking/package_state.h"

namespace installer::checking {

struct PackageReport {
  std::string module;         // the module's title
  std::string module_number;  // "01"
  std::string package;        // the package's title
  int number = 0;             // the package number; 0 for required software
  bool required = false;
  bool default_taken = false;  // taken when the module is left at its default
  bool selected = false;       // taken by the selection asked about
  // Deleted by a removal with that selection: a module it does not name
  // gives nothing, and required software stays.
  bool removal = false;
  PackagePaths paths;
};

struct StateReport {
  std::string medium;       // absolute
  std::string install_dir;  // absolute
  bool install_dir_exists = false;
  // The install directory holds the journal of a load that was interrupted
  // and awaits recovery (install --recover): its paths may be half of one
  // medium and half of another.
  bool interrupted_load = false;
  std::vector<PackageReport> packages;
};

// The report as JSON text, ending with a newline. The layout is fixed: the
// same report always gives the same text.
std::string StateJson(const StateReport& report);

}  // namespace installer::checking
