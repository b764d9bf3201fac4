#pragma once
// checkmedium --state without a medium: the state of every recorded
// package in the install directory, as one JSON object for programs.

#include <string>
#include <vector>

#include "checking/package_state.h"

namespace installer::checking {

struct RecordPackageReport {
  std::string module;   // the module's title
  std::string package;  // the package's title
  std::string product;  // the product's title
  std::string medium;   // the medium's identity
  PackagePaths paths;
};

struct RecordStateReport {
  std::string install_dir;  // absolute
  bool install_dir_exists = false;
  std::string record;  // the record's path, absolute
  bool record_exists = false;
  std::vector<RecordPackageReport> packages;  // in record order
};

// The report as JSON text, ending with a newline; the same report always
// gives the same text.
std::string RecordStateJson(const RecordStateReport& report);

}  // namespace installer::checking
