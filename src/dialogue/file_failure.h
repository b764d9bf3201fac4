#pragma once
// The one way a file that cannot be opened, read, written or queried ends
// the run: the system error is reported under the file's name, then the
// orderly exit with status 1.

#include <string>

namespace installer {

class Console;

// Reports the last system error (errno) for `path` on the console's error
// stream, "path: error text", and ends the run through exite(1).
[[noreturn]] void ExitOnFileError(Console& console, const std::string& path);

}  // namespace installer
