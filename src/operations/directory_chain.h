#pragma once
// Directories below a held one, opened one component at a time without
// following a link, and kept open for the paths that follow: a commit
// works in one directory after another in the order of the table of
// contents, so most of a path's directories are open already. Each
// directory opened can be matched against what a plan saw there.

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

class DirectoryChain {
 public:
  // Whether the directory found at `path` is the one expected there.
  using Check = std::function<bool(std::string_view path, const struct stat& status)>;

  // `root_fd` stays the caller's.
  explicit DirectoryChain(int root_fd, Check check = {});
  ~DirectoryChain();
  DirectoryChain(const DirectoryChain&) = delete;
  DirectoryChain& operator=(const DirectoryChain&) = delete;

  // The directory `path` below the root (the root itself for ""), opened
  // with O_NOFOLLOW | O_DIRECTORY component by component from the root.
  // -1 with errno when a component is missing, a link or no directory;
  // ESTALE when a directory is not the one the check expects.
  int Open(std::string_view path);
  // Forgets the directories at `path` and below it: something was renamed
  // there.
  void Forget(std::string_view path);

 private:
  struct Link {
    std::string path;
    int fd;
  };
  int root_fd_;
  Check check_;
  std::vector<Link> open_;  // each below the one before
};

// The directory part of `path` ("" for a name alone) and its last name.
std::string_view ParentOf(std::string_view path);
std::string_view NameOf(std::string_view path);

}  // namespace installer
