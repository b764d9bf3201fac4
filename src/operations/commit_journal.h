#pragma once
// The journal of a commit: what the commit of a load will do to the install
// directory, written and synced in the installer's own directory before the
// first move, and removed once the load is on the disk. A run killed at any
// instant leaves it; playing it back undoes whatever part of the commit was
// made and restores the install directory as it was before the load.
//
// Every step puts one object at one path: a directory made (kept ready in
// the park, the installer's own directory beside the journal), a member
// moved from the staging directory where nothing stood, or a member that
// replaces what stood there (kept ready in the park; the original goes to
// the park in its place). Each is told apart on disk by its device and
// inode, so playing back needs no record of how far the commit came.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace installer {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& status);

struct JournalStep {
  enum class Kind : char { kMake = 'd', kMove = 'm', kReplace = 'r' };
  Kind kind = Kind::kMove;
  std::string path;       // below the install directory
  FileIdentity placed;    // what the step puts there
  FileIdentity replaced;  // what stood there (kReplace)
};

// A directory of the install directory that the commit changes (its
// entries, or its mode, owner and times), as it was.
struct DirectoryBefore {
  std::string path;  // "" for the install directory itself
  FileIdentity identity;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  timespec atime{};
  timespec mtime{};
};

struct Journal {
  std::vector<std::string> stagings;  // staging directories at the top of the install directory
  std::vector<JournalStep> steps;
  std::vector<DirectoryBefore> directories;
};

// The directory in the installer's own directory where a commit keeps
// what it will put in place and what it replaced.
inline constexpr const char* kParkName = "parked";
// The name in the park of step `index`'s object: 'd' a directory made,
// 's' the replacement ready (after an exchange, the original), 'o' an
// original moved aside, 'n' what playing back took away.
std::string ParkedName(char role, std::size_t index);

// Writes `journal` to the installer's own directory open as `own_fd`, the
// file's contents and its directory entry synced. Returns why it failed
// (nothing of it left then), or an empty string.
std::string WriteJournal(int own_fd, const Journal& journal);

// Reads the journal there. nullopt with `error` set when it cannot be read,
// is damaged or of an unknown version; nullopt with `error` empty when
// there is none.
std::optional<Journal> ReadJournal(int own_fd, std::string& error);

// Removes the journal and syncs its directory. Returns why it failed.
std::string RemoveJournal(int own_fd);

// Undoes steps [0, done) of `journal`, last first, in the install directory
// open as `install_fd`, with the park open as `park_fd`, then gives the
// directories their attributes as they were. A step not made is passed
// over. Returns a line for each path that could not be restored, naming it
// and why; empty when the install directory is as it was.
std::vector<std::string> UndoSteps(int install_fd, int park_fd, const Journal& journal,
                                   std::size_t done);

}  // namespace installer
