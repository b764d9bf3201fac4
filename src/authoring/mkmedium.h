#pragma once
// mkmedium as a whole, behind the process's streams and command runner.

#include <ostream>
#include <string>
#include <vector>

#include "system/command_runner.h"

namespace installer::authoring {

// Runs mkmedium with `arguments` (the program name first): reads the
// manifest and writes the medium, and its image with --iso. `own_path` is
// the running program's path, where the default installer is looked for.
// Every refusal is one line on `err`, as is a warning about each staged
// path the medium leaves out. Returns the exit status: 0 when the medium
// (and the image) is written, or for --help and --version; 128 + the
// signal when a signal stopped it (interruption.h); 1 otherwise.
int RunMkmedium(const std::vector<std::string>& arguments, const std::string& own_path,
                std::ostream& out, std::ostream& err, CommandRunner& runner);

}  // namespace installer::authoring
