#pragma once
// Removal: deletes, entry by entry, the files and directories of the
// selection from the current directory, required entries excepted.

#include <string>

namespace installer {

class Console;
class CommandRunner;

// Removes the selection, warning about what cannot be found or deleted.
// Ends the run through exite(1) when the selection file cannot be opened.
void RunREM(Console& console, CommandRunner& runner, const std::string& selection_file, bool list);

}  // namespace installer
