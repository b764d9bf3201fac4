#pragma once
// An unattended run: the packages chosen by module and package title (or
// every module's default), no question asked and standard input never read
// (except for a selection file named "-"). Everything the dialogue checks
// is checked, and the operation runs as the dialogue runs it after its
// listing question, with the same output on standard output. Nothing is
// written to standard output before the operation starts: what stops the
// run earlier is said on the error stream alone.

#include <string>
#include <vector>

#include "dialogue/session.h"

namespace installer {

// Runs the command line `arguments` (an unattended one: see
// IsUnattendedForm). Returns the exit status: 0 done, 1 failed (for
// -verify: could not verify), 2 a usage error, 3 -verify found selected
// paths missing; 128 plus the number of a signal that ended the run.
int RunUnattended(const std::vector<std::string>& arguments, Session& session);

// `install --recover --install-dir DIR [--no-wait]`: plays back the journal
// of a load interrupted in DIR, under its lock. Returns the exit status: 0
// the install directory is as it was before any interrupted load, 1 failed
// (what stopped it named on the error stream), 2 a usage error.
int RunRecovery(const std::vector<std::string>& arguments, Session& session);

}  // namespace installer
