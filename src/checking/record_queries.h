#pragma once
// checkmedium --installed INSTALL_DIR without a medium: questions answered
// from the install directory's record alone (the packages installed and
// from which product and medium, their state, which package owns a path,
// the paths of a package, what changed since the load).

#include <ostream>

#include "checking/command_line.h"

namespace installer::checking {

// Answers the question of `options` (options.record set) on `out`, saying
// on `err` what cannot be answered. Returns the exit status: 0 answered
// (for --changed: nothing changed); 1 no record, a record that is damaged,
// of an unknown version or not to be trusted, a path no package records, a
// package not recorded, or (--changed) a path changed or absent; 2 an
// install directory that cannot be read. --state answers with status 0
// whatever the packages' states, and also when there is no record.
int AnswerFromRecord(const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace installer::checking
