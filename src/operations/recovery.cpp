/*
 * Brings an install directory back to rest before anything else works on it. TakeInstallDirectory
 * opens the installer's own directory and takes its lock, and only then lets PlayBack read the
 * journal, undo the steps it lists and clear away leftovers. What stops it is told through Say and
 * ends the run with exite(1), which RecoverInstallDirectory catches as an ExitRequest and turns
 * into a return status. The journal is removed only after the undoing has succeeded and been
 * synced, so a run killed before that point can be repeated.
 */
#include "operations/recovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "console/exit.h"
#include "operations/commit_journal.h"
#include "operations/staging_area.h"

namespace installer {

namespace {

void Say(Console& console, const std::string& text) {
  console.Flush();
  console.err() << "install: " << text << '\n';
}

// Plays back the journal there is, if any; returns false after naming what
// is not restored.
bool PlayBack(Console& console, InstallerDirectory& own) {
  std::string error;
  const std::optional<Journal> journal = ReadJournal(own.fd(), error);
  // An error is not the same as no journal: here the park is kept, since it may hold members that
  // the interrupted moves replaced.
  if (!error.empty()) {
    Say(console, own.install_path() + "/" + error +
                     "; nothing was changed: the install directory is left as it is");
    return false;
  }
  if (!journal) {
    // What a run that ended before its journal, or after removing it,
    // left: nothing it says is needed.
    RemoveTree(own.fd(), kParkName);
    RemoveStaleStaging(own.install_fd(), own.fd());
    return true;
  }
  Say(console, own.install_path() +
                   ": a load was interrupted there; undoing it, as its journal says");
  // The park may be left from the interrupted load, so EEXIST is the usual case and no failure.
  if (::mkdirat(own.fd(), kParkName, 0700) != 0 && errno != EEXIST) {
    Say(console, own.path() + "/" + kParkName + ": " + std::strerror(errno));
    return false;
  }
  const int park = ::openat(own.fd(), kParkName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (park < 0) {
    Say(console, own.path() + "/" + kParkName + ": " + std::strerror(errno));
    return false;
  }
  // All steps of the journal are handed over, as nothing here tells how many of them the
  // interrupted load had made.
  const std::vector<std::string> unrestored =
      UndoSteps(own.install_fd(), park, *journal, journal->steps.size());
  ::close(park);
  if (!unrestored.empty()) {
    for (const std::string& line : unrestored) Say(console, own.install_path() + "/" + line);
    Say(console, own.install_path() +
                     ": the interrupted load is not entirely undone; its journal stays in " +
                     own.path() + " for `install --recover` once the paths named are mended");
    return false;
  }
  // The undone state must reach the disk before the journal goes; otherwise a crash could leave a
  // half-undone directory with nothing to say how to mend it.
  if (::syncfs(own.install_fd()) != 0) {
    Say(console, own.install_path() + ": " + std::strerror(errno));
    return false;
  }
  if (const std::string why = RemoveJournal(own.fd()); !why.empty()) {
    Say(console, own.install_path() + "/" + why);
    return false;
  }
  // Safe to drop only now: while the journal stood, a repeated playback could still have needed
  // the park.
  RemoveTree(own.fd(), kParkName);
  RemoveStaleStaging(own.install_fd(), own.fd(), journal->stagings);
  Say(console, own.install_path() +
                   ": the interrupted load is undone; the install directory is as it was "
                   "before it");
  return true;
}

}  // namespace

std::unique_ptr<InstallerDirectory> TakeInstallDirectory(Console& console, int install_fd,
                                                         const std::string& install_path,
                                                         bool wait) {
  auto own = std::make_unique<InstallerDirectory>(install_fd, install_path);
  const bool locked = own->Open() && own->Lock(wait, [&](const std::string& holder) {
    Say(console, holder + "; waiting for it to end");
  });
  if (!locked) {
    Say(console, own->error());
    exite(1);
  }
  if (!PlayBack(console, *own)) exite(1);
  return own;
}

int RecoverInstallDirectory(Console& console, const std::string& install_path, bool wait) {
  const int install_fd = ::open(install_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (install_fd < 0) {
    Say(console, install_path + ": " + std::strerror(errno));
    return 1;
  }
  int status = 0;
  try {
    // The scope of `own` ends inside the try block, so it is destroyed before the descriptor it
    // was given is closed.
    const std::unique_ptr<InstallerDirectory> own =
        TakeInstallDirectory(console, install_fd, install_path, wait);
  } catch (const ExitRequest& request) {
    status = request.status;
  }
  ::close(install_fd);
  return status;
}

}  // namespace installer
