#pragma once
// Resolving a path from the selection inside the install directory: by its
// text, and on disk one component at a time without following a symbolic
// link in a directory component.

#include <string>
#include <string_view>

namespace installer {

// True when `path`, taken relative to the current directory, stays below
// it by its text: it is not absolute and no component is "..". A component
// that merely begins with two dots ("..hidden") is an ordinary name.
bool StaysInside(std::string_view path);

// An open directory descriptor, closed with its owner.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  explicit DirectoryHandle(int fd) : fd_(fd) {}
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// What resolving a path found.
enum class Resolution {
  kResolved,     // `parent` holds the final component `name`
  kOutside,      // absolute, or a ".." component
  kThroughLink,  // a directory component is a symbolic link
  kMissing,      // a directory component does not exist or is no directory
};

struct ResolvedPath {
  Resolution resolution = Resolution::kMissing;
  DirectoryHandle parent;  // the directory that holds `name`
  std::string name;        // the final component ("." for an empty path)
};

// Resolves `path` from the current directory: each directory component is
// opened with O_NOFOLLOW | O_DIRECTORY below the one before, so no link
// leads it anywhere else. The final component is not looked at, unless the
// path ends in '/': then it is a directory component too (a link there is
// kThroughLink, a file kMissing), though it stays the name to act on.
ResolvedPath ResolveInside(std::string_view path);

}  // namespace installer
