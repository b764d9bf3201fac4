/*
 * Builds the catalogue from the lines once, runs both checks on it and merges their warnings into
 * one list ordered by line.
 */
#include "medium/toc_warnings.h"

#include <algorithm>

namespace installer {

std::string PackageName(const CatalogueModule& module, const CataloguePackage& package) {
  return std::string(package.required ? "required '" : "package '") + package.title +
         "' of module '" + module.title + "'";
}

std::vector<TocWarning> TocWarnings(const std::vector<std::string>& lines) {
  const PackageCatalogue catalogue = CatalogueOfLines(lines);
  std::vector<TocWarning> warnings = UnlistedPackages(lines, catalogue);
  std::vector<TocWarning> shared = SharedPaths(catalogue);
  warnings.insert(warnings.end(), std::make_move_iterator(shared.begin()),
                  std::make_move_iterator(shared.end()));
  // Stable, so that when both checks report the same line, the warning about the unlisted package
  // stays ahead of the one about shared paths.
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const TocWarning& a, const TocWarning& b) { return a.line < b.line; });
  return warnings;
}

}  // namespace installer
