#pragma once
// The child processes the installer has running beside its own work (a
// decompressor, an extractor), so that an end by a signal ends them too:
// none is left reading an archive or writing the install directory.

#include <sys/types.h>

namespace installer {

// Notes a running child; ForgetChild once it has been waited for.
void RememberChild(pid_t pid);
void ForgetChild(pid_t pid);
// Kills every child noted and waits for each to end. Safe to call from a
// signal handler.
void EndChildren();

}  // namespace installer
