#pragma once
// What the installer's dialogue and operations will do with the packages
// of the table of contents that its author may not expect, as warnings: a
// package the selection summary does not list, a path that two packages
// install.

#include <string>

#include "checking/report.h"

namespace installer::checking {

// Reads the table of contents open on `fd` again from its start (`name`
// in findings) and reports a warning at each line concerned. False when it
// cannot be read (errno tells why).
bool WarnOfWhatTheDialogueHides(int fd, const std::string& name, Report& report);

}  // namespace installer::checking
