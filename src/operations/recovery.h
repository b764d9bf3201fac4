#pragma once
// Settling an install directory before a load or a removal, and the
// recovery of `install --recover`: the installer's own directory is opened
// and checked, its lock taken, and the journal of a load that was
// interrupted played back, so the install directory is exactly as it was
// before that load.

#include <memory>
#include <string>

#include "operations/installer_directory.h"

namespace installer {

class Console;

// Takes the installer's own directory of the install directory open as
// `install_fd` (named `install_path` in messages) and its lock, waiting
// for another run that holds it when `wait` (saying so once on the error
// stream), then plays back a journal found there and removes what earlier
// runs left. Anything that stops it (the directory cannot be made or is not
// trusted, the lock is held and `wait` is false, a journal of an unknown
// version, a path the playback cannot restore) is named on the error
// stream and ends the run through exite(1).
std::unique_ptr<InstallerDirectory> TakeInstallDirectory(Console& console, int install_fd,
                                                         const std::string& install_path,
                                                         bool wait);

// `install --recover --install-dir DIR`: TakeInstallDirectory on DIR.
// Returns the exit status: 0 when the install directory is as it was
// before any interrupted load (saying whether one was undone), 1 after
// naming what stopped it.
int RecoverInstallDirectory(Console& console, const std::string& install_path, bool wait);

}  // namespace installer
