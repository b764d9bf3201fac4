#pragma once
// How soon a termination ends a large load before its commit begins.

#include <filesystem>

namespace bench {

// One plain volume of `members` files loaded whole; a termination is sent
// at points spread over the time the load takes before its commit (the
// reading of the archive, /bin/tar, the staging comparison, the plan).
// Reports the longest time from a signal to the installer's end against
// one second; a run whose commit had begun is counted apart.
void TerminationBeforeCommit(const std::filesystem::path& root, int members);

}  // namespace bench
