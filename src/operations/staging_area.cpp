/*
 * Makes the staging directory of a load inside the install directory, and removes it together with
 * those that earlier runs left. Each staging directory is paired with a mark, an empty file in the
 * installer's own directory whose name carries the same eight hexadecimal digits. The mark is made
 * before the directory and removed after it, so an interrupted run leaves a mark by which
 * RemoveStaleStaging finds the directory later. All removal goes through RemoveTree and
 * EmptyDirectory, which call each other down the tree, relative to open descriptors and without
 * entering links.
 */
#include "operations/staging_area.h"

#include <dirent.h>
#include <fcntl.h>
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
  // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
  // `fd` stays usable for the removals below.
  DIR* dir = ::fdopendir(::dup(fd));
  if (dir == nullptr) return false;
  bool all = true;
  // Subdirectories are gathered and entered after the stream is closed, so that each level of
  // nesting keeps one descriptor open instead of two.
  std::vector<std::string> directories;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Some file systems report no type, so DT_UNKNOWN is settled by fstatat.
    if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(status.st_mode)) {
        // Another device means something is mounted there: its contents are left alone and the
        // removal counts as incomplete.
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
  // RemoveTree stands before `&& all` so that one failure does not keep the remaining directories
  // from being tried.
  for (const std::string& name : directories) all = RemoveTree(fd, name) && all;
  return all;
}

}  // namespace

// Returns true when `name` is gone at the end, also when it was not there to begin with. A link or
// a plain file of that name is not opened, and gives false.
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
  // Removing entries takes write and search permission, not just reading: a directory of mode 0500
  // opens, but could not be emptied.
  if (all && (status.st_mode & 0700) != 0700) ::fchmod(fd, 0700);
  all = all && EmptyDirectory(fd, status.st_dev);
  ::close(fd);
  if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) all = false;
  return all;
}

namespace {

constexpr std::string_view kMarkPrefix = "staging-";

// The mark of the staging directory `name`, or empty when `name` is not of
// the form the installer gives its staging directories.
std::string MarkOf(std::string_view name) {
  // Only lower-case digits pass, matching the "%08x" of the constructor: the suffix "0000002a"
  // gives the mark "staging-0000002a", while "2A" gives an empty string.
  if (!name.starts_with(kStagingPrefix)) return {};
  const std::string_view suffix = name.substr(kStagingPrefix.size());
  if (suffix.size() != 8) return {};
  for (const char c : suffix)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  return std::string(kMarkPrefix) + std::string(suffix);
}

// Removes the staging directory `name` when it is the installer's own.
bool RemoveOwnStaging(int install_fd, const std::string& name) {
  if (MarkOf(name).empty()) return false;
  struct stat status {};
  if (::fstatat(install_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  // The form of the name alone is not enough: it must also be a real directory owned by the
  // effective user.
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
  return RemoveTree(install_fd, name);
}

}  // namespace

bool RemoveStaleStaging(int install_fd, int own_fd, const std::vector<std::string>& names) {
  bool all = true;
  for (const std::string& name : names) all = RemoveOwnStaging(install_fd, name) && all;
  DIR* dir = ::fdopendir(::dup(own_fd));
  if (dir == nullptr) return false;
  std::vector<std::string> marks;
  while (const dirent* entry = ::readdir(dir))
    if (std::string_view(entry->d_name).starts_with(kMarkPrefix)) marks.emplace_back(entry->d_name);
  ::closedir(dir);
  // Directories removed by name above count as gone here, so their marks are cleared in this pass
  // too.
  for (const std::string& mark : marks) {
    const std::string name =
        std::string(kStagingPrefix) + mark.substr(kMarkPrefix.size());
    // Turning the mark into a name and back must give the same mark; a file such as "staging-old"
    // fails this and is left in place.
    if (MarkOf(name) != mark) continue;
    // A mark outlives a directory that could not be removed, so that a later run tries again.
    if (RemoveOwnStaging(install_fd, name))
      ::unlinkat(own_fd, mark.c_str(), 0);
    else
      all = false;
  }
  return all;
}

StagingArea::StagingArea(int install_fd, int own_fd) : install_fd_(install_fd), own_fd_(own_fd) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const std::string name = std::string(kStagingPrefix) + suffix;
    // The mark first: a staging directory without one is never taken for
    // the installer's.
    const int mark = ::openat(own_fd, MarkOf(name).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark < 0) {
      if (errno == EEXIST) continue;
      error_ = std::strerror(errno);
      return;
    }
    ::close(mark);
    // A name taken in the install directory belongs to something else: the new mark is withdrawn
    // before another name is drawn, or it would claim that directory.
    if (::mkdirat(install_fd, name.c_str(), 0700) != 0) {
      const int saved = errno;
      ::unlinkat(own_fd, MarkOf(name).c_str(), 0);
      if (saved == EEXIST) continue;
      error_ = std::strerror(saved);
      return;
    }
    // Set only once the directory has been made here, because Remove deletes whatever `name_`
    // names.
    name_ = name;
    fd_ = ::openat(install_fd, name.c_str(), kDirectoryFlags);
    if (fd_ < 0) {
      error_ = std::strerror(errno);
      Remove();
    }
    return;
  }
  error_ = "no free name for a staging directory";
}

StagingArea::~StagingArea() { Remove(); }

// The descriptor returned stays owned by the area, which closes it in Remove; callers must not
// close it. Asking twice for the same number fails, as the directory then exists.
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
  // An empty name means nothing was made or it is already removed, which lets the destructor run
  // after an explicit Remove.
  if (name_.empty()) return;
  if (RemoveTree(install_fd_, name_)) ::unlinkat(own_fd_, MarkOf(name_).c_str(), 0);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  name_.clear();
}

}  // namespace installer
