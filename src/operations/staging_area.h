#pragma once
// The private place inside the install directory where a load stages what
// it extracts: one directory, owner-only, under a name the installer
// recognises, with a directory of its own for each archive. Nothing else
// reaches it, and it is on the install directory's file system, so what is
// staged moves into place by renaming. A staging directory that a killed
// load left behind is removed by the next load into that directory.

#include <string>
#include <string_view>
#include <vector>

namespace installer {

// Names that begin so are the installer's own in an install directory.
inline constexpr std::string_view kStagingPrefix = ".plx-load-";

class StagingArea {
 public:
  // Removes what earlier loads into the install directory open as
  // `install_fd` left behind (staging directories no running load holds),
  // then makes a new one. error() tells why it could not be made.
  explicit StagingArea(int install_fd);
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

 private:
  int install_fd_;
  int fd_ = -1;
  std::string name_;
  std::string error_;
  std::vector<int> archive_fds_;
};

// Removes the directory `name` in `parent_fd` with everything below it,
// without following a link or crossing into another file system. False
// when something stayed.
bool RemoveTree(int parent_fd, const std::string& name);

}  // namespace installer
