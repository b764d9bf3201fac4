// PrintHeader: the distribution title, underlined.
#include <string>

#include "distribution/line_reader.h"
#include "distribution/package_selection.h"
#include "distribution/selection_files.h"
#include "distribution/toc_entry.h"
#include "messages/console.h"

namespace installer {

void PrintHeader(Console& console, const std::string& toc_path) {
  LineReader toc(console, toc_path);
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
