#pragma once
// Loading: extracts every entry of the selection file from the archives of
// the medium into the current directory, one extraction command per run of
// consecutive entries of the same archive volume.

#include <string>

namespace installer {

class Console;
class CommandRunner;

// Loads the selection. Returns when every command succeeded (or the
// selection is empty); a failed command prints message 59 and ends the run
// through exite(1), as does a name that would be written through a
// symbolic link in the install directory (named on the error stream first)
// and a name list that cannot be written in `working_directory`, the
// private directory of the working files.
void RunTAR(Console& console, CommandRunner& runner, const std::string& distribution_directory,
            const std::string& selection_file, const std::string& working_directory,
            int name_variant_index, bool list);

}  // namespace installer
