// PrintHeader: the distribution title, underlined.
#include <string>

#include "console/console.h"
#include "console/file_failure.h"
#include "medium/line_reader.h"
#include "medium/toc_entry.h"
#include "selection/package_selection.h"
#include "selection/selection_files.h"

namespace installer {

void PrintHeader(Console& console, const std::string& toc_path) {
  LineReader toc(toc_path, ExitOnFailure(console));
  std::string line;
  toc.Next(line);  // an empty file leaves the title empty
  toc.Close();
  // The title keeps its newline, so the dashes, one fewer than its length,
  // match the visible title on the line below it.
  const std::string_view title = toc::From(line, toc::kDistributionTitleColumn);
  console << '\n' << title;
  if (title.size() > 1) console << std::string(title.size() - 1, '-');
  console << '\n';
}

}  // namespace installer
