#pragma once
// Verification: reports every entry of the selection that is missing from
// the current directory, grouped by module and package, with the counts.

#include <string>

namespace installer {

class Console;

// `toc_path` is the table of contents' name in `distribution_directory`, or
// an absolute path. Ends the run through exite(1) when the selection file
// or the table of contents cannot be opened. Returns the number of entries
// reported missing (of those examined, when the user stopped the report).
int RunVER(Console& console, const std::string& distribution_directory,
            const std::string& toc_path, const std::string& selection_file);

}  // namespace installer
