#pragma once
// What the installer's dialogue and operations will do with the packages
// of a table of contents that its author may not expect: a package the
// selection summary does not list, a path that two packages install.

#include <ostream>

#include "authoring/table_of_contents.h"

namespace installer::authoring {

// Writes one warning line to `err` for each package of `toc` that the
// selection summary leaves out and for each pair of packages that install
// the same path, or a path below a directory of the other, saying what
// removing either does.
void WarnOfWhatTheDialogueHides(const TableOfContents& toc, std::ostream& err);

}  // namespace installer::authoring
