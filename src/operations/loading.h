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
// through exite(1).
void RunTAR(Console& console, CommandRunner& runner,
            const std::string& distribution_directory,
            const std::string& selection_file, int name_variant_index, bool list);

}  // namespace installer
