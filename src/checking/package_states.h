#pragma once
// The installed tree's findings grouped per package of the table of
// contents: each member's finding goes to the package of the entry that
// brings it (the entry naming it, or the nearest naming a directory above
// it).

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "checking/path_finding.h"
#include "checking/state_report.h"
#include "checking/toc_check.h"
#include "medium/package_catalogue.h"
#include "medium/selection_by_title.h"

namespace installer::checking {

class PackageStates {
 public:
  // The packages of `catalogue` in its order, each marked as taken by
  // default, as taken by `choices` (one per module of the catalogue), and
  // as deleted by a removal with `removal_choices` (none: by no removal).
  // `entries` are the table of contents' entries as checked.
  PackageStates(const PackageCatalogue& catalogue, const std::vector<ModuleChoice>& choices,
                const std::vector<ModuleChoice>& removal_choices,
                const std::vector<CheckedEntry>& entries);

  // What was found at `member`, brought by the entries on lines
  // `entry_lines`: it counts once for each package they belong to.
  void Found(const std::vector<std::size_t>& entry_lines, const std::string& member,
             const PathFinding& found);

  std::vector<PackageReport>& packages() { return packages_; }

 private:
  std::vector<PackageReport> packages_;
  std::unordered_map<std::size_t, std::size_t> by_entry_line_;  // to an index in packages_
};

}  // namespace installer::checking
