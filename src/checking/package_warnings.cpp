/*
 * Passes each warning drawn from the table of contents' lines to the report at its own line, and
 * reports nothing when those lines cannot be read.
 */
#include "checking/package_warnings.h"

#include "medium/toc_lines.h"
#include "medium/toc_warnings.h"

namespace installer::checking {

bool WarnOfWhatTheDialogueHides(int fd, const std::string& name, Report& report) {
  const auto lines = ReadTocLines(fd);
  if (!lines) return false;
  for (const TocWarning& warning : TocWarnings(*lines))
    report.Warning(At(name, warning.line), warning.message);
  return true;
}

}  // namespace installer::checking
