#pragma once
// Start-up and command line: settles the language, reads the mode, checks
// a table-of-contents argument, makes the working files and runs the
// dialogue. Returns the exit status of the process.

#include <string>
#include <vector>

#include "dialogue/session.h"

namespace installer {

class Console;
class CommandRunner;
class SystemQuery;

// The command's own path up to, not including, its last '/'; "." when it
// holds no '/'; empty when the only '/' is the first character.
std::string ProgramDirectory(const std::string& command_path);

// Beside the options of the usage line, "--help" prints the help page of
// "-help" whole, without paging, and the form of unattended runs, and
// "--version" the version, both in English and before any translation is
// looked for; both end with status 0, further words unexamined. A mode word
// followed by an option of unattended runs starts one (unattended_run.h).
int Run(const std::vector<std::string>& arguments, const Environment& environment, Console& console,
        CommandRunner& runner, SystemQuery& system);

}  // namespace installer
