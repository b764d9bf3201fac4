#pragma once
// The private place inside the install directory where a load stages what
// it extracts: one directory, owner-only, under a name the installer
// recognises, with a directory of its own for each archive. Nothing else
// reaches it, and it is on the install directory's file system, so what is
// staged moves into place by renaming. Each staging directory has a mark
// in the installer's own directory while it exists; one that a killed load
// left behind is removed by the next load or recovery, and only when it is
// provably the installer's own: marked, of the name's form, a directory
// owned by the running user. Anything else is left alone.

#include <string>
#include <string_view>
#include <vector>

#include "medium/member_path.h"

namespace installer {


class StagingArea {
 public:
  // Makes a new staging directory in the install directory open as
  // `install_fd`, marked in the installer's own directory open as
  // `own_fd`. error() tells why it could not be made.
  StagingArea(int install_fd, int own_fd);
  // Removes the staging directory with everything in it.
  ~StagingArea();
  StagingArea(const StagingArea&) = delete;
  StagingArea& operator=(const StagingArea&) = delete;

  const std::string& error() const { return error_; }
  // Makes the empty, owner-only directory of one archive: an open
  // descriptor owned by the area, or -1 (error() tells why).
  int MakeArchiveDirectory(int archive);
  // Removes the staging directory now; safe to call twice.
  void Remove();
  // The staging directory's name in the install directory.
  const std::string& name() const { return name_; }

 private:
  int install_fd_;
  int own_fd_;
  int fd_ = -1;
  std::string name_;
  std::string error_;
  std::vector<int> archive_fds_;
};

// Removes the staging directories that earlier runs left in the install
// directory open as `install_fd` and marked in the installer's own
// directory open as `own_fd`, and those of `names` (from a journal), each
// only when it is provably the installer's own. False when one stayed.
bool RemoveStaleStaging(int install_fd, int own_fd, const std::vector<std::string>& names = {});

// Removes the directory `name` in `parent_fd` with everything below it,
// without following a link or crossing into another file system. False
// when something stayed.
bool RemoveTree(int parent_fd, const std::string& name);

}  // namespace installer
