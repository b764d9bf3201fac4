#pragma once
// checkmedium: checks a medium as the installer will read it and, on
// request, an installed tree against it.

#include <ostream>
#include <string>
#include <vector>

#include "system/command_runner.h"

namespace installer::checking {

// Runs checkmedium with `arguments` (without the program name), gpgv
// through `runner`. Findings go to `out`, usage and fatal errors to `err`. Returns the exit status:
// 0 nothing wrong, 1 a problem found, 2 usage error or a medium (or install directory) that cannot
// be read.
int RunCheckmedium(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   CommandRunner& runner);

}  // namespace installer::checking
