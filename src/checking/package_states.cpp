#include "checking/package_states.h"

#include <algorithm>
#include <map>
#include <utility>

namespace installer::checking {

PackageStates::PackageStates(const PackageCatalogue& catalogue,
                             const std::vector<ModuleChoice>& choices,
                             const std::vector<ModuleChoice>& removal_choices,
                             const std::vector<CheckedEntry>& entries) {
  // The catalogue holds each module's lines but its headers, package after
  // package, in the order the table of contents has them; so does the
  // entries' count of module lines.
  std::map<std::pair<int, std::size_t>, std::size_t> by_module_line;
  for (std::size_t m = 0; m < catalogue.modules.size(); ++m) {
    const CatalogueModule& module = catalogue.modules[m];
    const ModuleChoice by_default = DefaultChoice(module);
    std::size_t module_line = 0;
    for (const CataloguePackage& package : module.packages) {
      for (std::size_t i = 0; i < package.lines.size(); ++i)
        by_module_line[{module.number, ++module_line}] = packages_.size();
      PackageReport& report = packages_.emplace_back();
      report.module = module.title;
      report.module_number = module.key;
      report.package = package.title;
      report.number = package.number;
      report.required = package.required;
      report.default_taken = Takes(module, by_default, package);
      report.selected = m < choices.size() ? Takes(module, choices[m], package)
                                           : report.default_taken;
      // Removal leaves required software where it is.
      report.removal = m < removal_choices.size() && !package.required &&
                       Takes(module, removal_choices[m], package);
    }
  }
  for (const CheckedEntry& entry : entries) {
    const auto found = by_module_line.find({entry.module, entry.module_line});
    if (found != by_module_line.end()) by_entry_line_[entry.line] = found->second;
  }
}

void PackageStates::Found(const std::vector<std::size_t>& entry_lines, const std::string& member,
                          const PathFinding& found) {
  std::vector<std::size_t> counted;  // packages, few
  for (const std::size_t line : entry_lines) {
    const auto package = by_entry_line_.find(line);
    // An entry of a module the installer never asks about belongs to no
    // package.
    if (package == by_entry_line_.end()) continue;
    if (std::find(counted.begin(), counted.end(), package->second) != counted.end()) continue;
    counted.push_back(package->second);
    packages_[package->second].paths.Add(member, found);
  }
}

}  // namespace installer::checking
