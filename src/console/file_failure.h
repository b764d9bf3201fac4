#pragma once
// The one way a file that must be read or written and cannot be ends the
// run: its name and the system's error text on the error stream, then the
// orderly exit with status 1.

#include <string>

#include "system/file_access.h"

namespace installer {

class Console;

// Reports the last system error for `path` (as Console::perror does) and
// ends the run through exite(1).
[[noreturn]] void ExitOnFileError(Console& console, const std::string& path);

// The failure handler of a reader whose file must be read whole:
// ExitOnFileError on `console`.
FileFailure ExitOnFailure(Console& console);

}  // namespace installer
