#pragma once
// Loading: extracts every entry of the selection file from the archives of
// the medium into the current directory, one extraction per run of
// consecutive entries of the same archive volume.

#include <string>

namespace installer {

class Console;
class CommandRunner;
class InstallerDirectory;

// Loads the selection. Each archive is opened once, as a regular file, and
// read once before anything is extracted from it: its members, and its
// checksum when the medium carries a checksum list (which must then name
// every archive the load reads). For each volume run, the members to
// extract are chosen by the nearest entry of the table of contents at
// `toc_path` that covers each, and checked against the install directory;
// /bin/tar then extracts exactly those from the same open file. Returns
// when every run succeeded (or the selection is empty). Anything that
// stops a run (the archive cannot be opened or read, a checksum differs, a
// member name the archive lacks, a member that would be written through a
// symbolic link, a failed extraction) is named on the error stream, then
// message 59 is printed and the run ends through exite(1).
// With `progress`, a line on the console's error stream tells how far the
// reads of the archives have come; it is erased before the load reports
// anything or ends.
// The load holds the lock of the installer's own directory `own` (taken by
// the caller, with any interrupted load played back); without one, it takes
// it itself, waiting for another run that holds it. The commit writes a
// journal there before its first move, and syncs the install directory's
// file system before "Finished": a signal that comes once the commit began
// is acted on after that, the load complete.
void RunTAR(Console& console, CommandRunner& runner, const std::string& distribution_directory,
            const std::string& toc_path, const std::string& selection_file, int name_variant_index,
            bool list, bool progress = false, InstallerDirectory* own = nullptr);

}  // namespace installer
