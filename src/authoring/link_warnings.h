#pragma once
// Links of a medium whose target the product does not hold: one that
// leads out of the install directory depends on the machine it is
// installed on, and one that names a path the medium does not bring is
// reported missing by verification on every machine.

#include <ostream>

#include "authoring/table_of_contents.h"

namespace installer::authoring {

// Writes one warning line to `err` for each link of `toc` whose target,
// followed through the links of `toc` as the system will follow it once
// the product is installed, leads out of the install directory, names a
// path no archive of `toc` holds, or goes round a loop of links.
void WarnOfLinksOutOfTheProduct(const TableOfContents& toc, std::ostream& err);

}  // namespace installer::authoring
