/*
 * Keeps a stack of open directory descriptors, each one component below the last, and reuses the
 * part that a new path shares with the previous one. Open trims the stack to that shared part and
 * then opens and checks the remaining components; Forget drops a renamed subtree, and the
 * destructor drops the whole stack but leaves the root open.
 */
#include "operations/directory_chain.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace installer {

std::string_view ParentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

DirectoryChain::DirectoryChain(int root_fd, Check check)
    : root_fd_(root_fd), check_(std::move(check)) {}

DirectoryChain::~DirectoryChain() { Forget(""); }

void DirectoryChain::Forget(std::string_view path) {
  std::size_t keep = 0;
  // Links after the first match lie below it, so cutting the stack there is enough. For "a/b",
  // both "a/b" and "a/b/c" go, while "a/bc" would stay.
  while (keep < open_.size()) {
    const std::string& held = open_[keep].path;
    if (path.empty() || held == path ||
        (held.size() > path.size() && held.starts_with(path) && held[path.size()] == '/'))
      break;
    ++keep;
  }
  while (open_.size() > keep) {
    ::close(open_.back().fd);
    open_.pop_back();
  }
}

int DirectoryChain::Open(std::string_view path) {
  if (path.empty()) return root_fd_;
  // Keep the open directories that lead to `path`.
  std::size_t keep = 0;
  while (keep < open_.size()) {
    const std::string& held = open_[keep].path;
    if (!(held == path ||
          (held.size() < path.size() && path.starts_with(held) && path[held.size()] == '/')))
      break;
    ++keep;
  }
  while (open_.size() > keep) {
    ::close(open_.back().fd);
    open_.pop_back();
  }
  // With "a/b" held and "a/b/d" wanted, from is 3 + 1 = 4, the index of "d". When the path itself
  // is held, from passes its end and nothing is opened.
  std::size_t from = open_.empty() ? 0 : open_.back().path.size() + 1;
  while (from <= path.size()) {
    std::size_t end = path.find('/', from);
    if (end == std::string_view::npos) end = path.size();
    const std::string name(path.substr(from, end - from));
    const int parent = open_.empty() ? root_fd_ : open_.back().fd;
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) errno = ENOTDIR;
      return -1;
    }
    const std::string_view here = path.substr(0, end);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || (check_ && !check_(here, status))) {
      ::close(fd);
      errno = ESTALE;
      return -1;
    }
    // A directory joins the stack after passing the check; a later failure leaves those already
    // accepted open for the next call.
    open_.push_back({std::string(here), fd});
    from = end + 1;
  }
  return open_.back().fd;
}

}  // namespace installer
