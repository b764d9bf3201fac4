#pragma once
// What mkmedium tells the vendor of its exclude lines: each path one left
// out, and each pattern that left nothing out (a misspelt one, most
// likely).

#include <ostream>
#include <string>

#include "authoring/manifest.h"
#include "authoring/table_of_contents.h"

namespace installer::authoring {

// Writes to `out` a line for each topmost path `toc` left out that the
// medium does not carry, once, naming the exclude line of `manifest_file`
// and the pattern; then a warning for each pattern of `manifest` that left
// nothing out of any line.
void ReportLeftOut(const Manifest& manifest, const TableOfContents& toc,
                   const std::string& manifest_file, std::ostream& out);

}  // namespace installer::authoring
