#pragma once
// One path's entry as the tree holds it now: kind, size, the SHA-256 of a
// file's contents, mode, owner, group, modification time and a link's
// target, read without following any link.

#include <string>

#include "record/record.h"

namespace installer {

struct EntryLookup {
  enum class Status {
    kPresent,
    kAbsent,      // no such path (nor a directory where a component should be)
    kUnreadable,  // something there that cannot be examined: `error`
  };
  Status status = Status::kAbsent;
  int error = 0;  // errno, when unreadable
  PathEntry entry;
};

// The entry of the object open as `fd`, recorded under `path`. A regular
// file is read from its start (pread; the offset is not moved), so `fd`
// must be open for reading; a symbolic link must be open with O_PATH |
// O_NOFOLLOW, its target read through it. The commit gathers the entries of
// what it places through the descriptors it holds.
EntryLookup EntryOfObject(int fd, std::string path);

// The entry of `name` (one component) in the directory open as `parent`,
// recorded under `path`. The name's own status (fstatat, no link
// followed); a regular file is opened without following a link or
// blocking, and must be the object that status described.
EntryLookup EntryAt(int parent, const std::string& name, std::string path);

// The entry of `path` (as NormalPath gives it) below the directory open as
// `root`, each directory component opened from the one before it with
// O_NOFOLLOW | O_DIRECTORY: a component that is a link, or no directory,
// leaves the path absent when ENOENT or ENOTDIR says so, and unreadable
// (ELOOP) when it is a link.
EntryLookup GatherEntry(int root, const std::string& path);

}  // namespace installer
