/*
 * Turns a relative path into an open descriptor of the directory that holds its last component,
 * plus that component's name. The text is judged first, so an absolute path or a ".." is refused
 * before the disk is touched. The walk then starts at the current directory and opens each
 * directory relative to the descriptor of the one before; when an open fails, the name is examined
 * again to tell a link from other causes.
 */
#include "operations/confined_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace installer {

bool StaysInside(std::string_view path) {
  if (path.starts_with('/')) return false;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    if (path.substr(0, slash) == "..") return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) close(fd_);
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

// Why `name` in `directory` could not be opened as a directory without
// following a link.
Resolution WhyNotOpened(int directory, const std::string& name) {
  struct stat info;
  // The failed open's errno does not settle the question, since a link and a plain file can both
  // give ENOTDIR; the name itself is examined without following it.
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
    return Resolution::kThroughLink;
  return Resolution::kMissing;
}

// Opens `name` below `directory` as a directory, never through a link.
int OpenDirectoryBelow(int directory, const std::string& name) {
  return openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

ResolvedPath ResolveInside(std::string_view path) {
  ResolvedPath resolved;
  if (!StaysInside(path)) {
    resolved.resolution = Resolution::kOutside;
    return resolved;
  }
  std::vector<std::string> components;
  // Empty components are skipped, so "a//b/" gives "a" and "b". At the end of the text, at becomes
  // size + 1, which ends the loop.
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) components.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  const bool trailing_slash = path.ends_with('/');
  if (components.empty()) components.emplace_back(".");

  resolved.parent = DirectoryHandle(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (resolved.parent.fd() < 0) return resolved;  // kMissing
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const int next = OpenDirectoryBelow(resolved.parent.fd(), components[i]);
    if (next < 0) {
      resolved.resolution = WhyNotOpened(resolved.parent.fd(), components[i]);
      return resolved;
    }
    // The next directory was opened through the old descriptor, so the old one may be closed only
    // now, by this assignment.
    resolved.parent = DirectoryHandle(next);
  }
  resolved.name = components.back();
  if (trailing_slash) {
    const int final_directory = OpenDirectoryBelow(resolved.parent.fd(), resolved.name);
    if (final_directory < 0) {
      resolved.resolution = WhyNotOpened(resolved.parent.fd(), resolved.name);
      return resolved;
    }
    close(final_directory);
  }
  resolved.resolution = Resolution::kResolved;
  return resolved;
}

}  // namespace installer
