/*
 * Derives warnings from the text of a table of contents alone and writes each to the given stream,
 * without stopping.
 */
#include "authoring/package_warnings.h"

#include "medium/toc_lines.h"
#include "medium/toc_warnings.h"

namespace installer::authoring {

void WarnOfWhatTheDialogueHides(const TableOfContents& toc, std::ostream& err) {
  for (const TocWarning& warning : TocWarnings(TocLines(toc.text)))
    err << "mkmedium: warning: " << warning.message << '\n';
}

}  // namespace installer::authoring
