#pragma once
// mkmedium as a whole, behind the process's streams and command runner.

#include <ostream>
#include <string>
#include <vector>

#include "system/command_runner.h"

namespace installer::authoring {

// Runs mkmedium with `arguments` (the program name first): reads the
// manifest and writes the medium. Every refusal is one line on `err`.
// Returns the exit status: 0 when the medium is written (or --help), 1
// otherwise.
int RunMkmedium(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                CommandRunner& runner);

}  // namespace installer::authoring
