#include "medium/module_headers.h"
#include "medium/toc_entry.h"
#include "medium/toc_warnings.h"

namespace installer {

namespace {

// Where in `entry` the module's title stands, when not within the title
// the package list shows: " (here in its path PATH)", or the column.
std::string WhereTheTitleStands(std::string_view entry, std::string_view module_title) {
  const std::size_t at = toc::TextFrom7(entry).find(module_title) + toc::kTitleColumn;
  if (at + module_title.size() <= toc::kTitleColumn + toc::kTitleWidth) return {};
  if (at >= toc::kPathColumn) return " (here in its path " + std::string(toc::Path(entry)) + ")";
  return " (here from column " + std::to_string(at) + " of its line)";
}

}  // namespace

std::vector<TocWarning> UnlistedPackages(const std::vector<std::string>& lines,
                                         const PackageCatalogue& catalogue) {
  std::vector<TocWarning> warnings;
  ModuleHeaders headers = ModuleHeaders::OfLines(lines);
  for (const CatalogueModule& module : catalogue.modules) {
    const std::optional<ModuleHeading> heading = headers.Heading(module.key);
    if (!heading) continue;
    for (const CataloguePackage& package : module.packages) {
      // The summary lists the first line of an optional package alone.
      if (package.answer_number == 0) continue;
      const std::string& first = package.lines.front();
      if (ListedUnderHeading(*heading, first)) continue;
      warnings.push_back(
          {package.line_numbers.front(),
           "the selection summary will not list " + PackageName(module, package) +
               " (nor will verification): the summary leaves out an entry whose text "
               "contains its module's title" +
               WhereTheTitleStands(first, heading->title)});
    }
  }
  return warnings;
}

}  // namespace installer
