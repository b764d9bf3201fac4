#pragma once
// Interrupt, hang-up and termination: while the dialogue waits, such a
// signal deletes the working files and ends the process with 128 + the
// signal number. While a child process runs, the signal is held until the
// child has ended, so the caller can report what the child did.

#include <string>
#include <vector>

namespace installer {

// Arms the handlers; `paths` are deleted in order (files first, then the
// directory that holds them) when a signal ends the process.
void ArmSignalCleanup(const std::vector<std::string>& paths);
// Restores the default dispositions.
void DisarmSignalCleanup();

// Marks a child process as running: signals are held while it is.
void BeginChild();
void EndChild();
// The signal held during the last child, or 0.
int PendingSignal();
// Deletes the armed paths and ends the process with 128 + `signal_number`.
[[noreturn]] void DieOfSignal(int signal_number);

}  // namespace installer
