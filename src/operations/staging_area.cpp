#include "operations/staging_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace installer {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Removes everything in the open directory `fd` (on device `device`).
bool EmptyDirectory(int fd, dev_t device) {
  DIR* dir = ::fdopendir(::dup(fd));
  if (dir == nullptr) return false;
  bool all = true;
  std::vector<std::string> directories;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(status.st_mode)) {
        if (status.st_dev != device) {
          all = false;
          continue;
        }
        directories.push_back(name);
        continue;
      }
    }
    if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) all = false;
  }
  ::closedir(dir);
  for (const std::string& name : directories) all = RemoveTree(fd, name) && all;
  return all;
}

}  // namespace

bool RemoveTree(int parent_fd, const std::string& name) {
  int fd = ::openat(parent_fd, name.c_str(), kDirectoryFlags);
  if (fd < 0 && errno == EACCES) {
    // A directory the archive made unreadable is still the installer's.
    ::fchmodat(parent_fd, name.c_str(), 0700, 0);
    fd = ::openat(parent_fd, name.c_str(), kDirectoryFlags);
  }
  if (fd < 0) return errno == ENOENT;
  struct stat status {};
  bool all = ::fstat(fd, &status) == 0;
  if (all && (status.st_mode & 0700) != 0700) ::fchmod(fd, 0700);
  all = all && EmptyDirectory(fd, status.st_dev);
  ::close(fd);
  if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) all = false;
  return all;
}

StagingArea::StagingArea(int install_fd) : install_fd_(install_fd) {
  // What killed loads left: directories of the installer's name that no
  // load holds locked.
  if (DIR* dir = ::fdopendir(::dup(install_fd))) {
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir))
      if (std::string_view(entry->d_name).starts_with(kStagingPrefix))
        stale.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : stale) {
      const int fd = ::openat(install_fd, name.c_str(), kDirectoryFlags);
      if (fd < 0) continue;
      const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      ::close(fd);
      if (!held) RemoveTree(install_fd, name);
    }
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const std::string name = std::string(kStagingPrefix) + suffix;
    if (::mkdirat(install_fd, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      error_ = std::strerror(errno);
      return;
    }
    name_ = name;
    fd_ = ::openat(install_fd, name.c_str(), kDirectoryFlags);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
      error_ = std::strerror(errno);
      Remove();
    }
    return;
  }
  error_ = "no free name for a staging directory";
}

StagingArea::~StagingArea() { Remove(); }

int StagingArea::MakeArchiveDirectory(int archive) {
  const std::string name = std::to_string(archive);
  if (::mkdirat(fd_, name.c_str(), 0700) != 0) {
    error_ = std::strerror(errno);
    return -1;
  }
  const int fd = ::openat(fd_, name.c_str(), kDirectoryFlags);
  if (fd < 0) {
    error_ = std::strerror(errno);
    return -1;
  }
  archive_fds_.push_back(fd);
  return fd;
}

void StagingArea::Remove() {
  for (const int fd : archive_fds_) ::close(fd);
  archive_fds_.clear();
  if (name_.empty()) return;
  RemoveTree(install_fd_, name_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  name_.clear();
}

}  // namespace installer
