#include "system/beneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "system/path_components.h"

namespace installer {

namespace {

// As many links as the kernel follows in one path.
constexpr int kLinksMax = 40;

// Puts the components of `text` on `pending`, last first, so that the next
// one to walk is at the back.
void PushComponents(std::string_view text, std::vector<std::string>& pending) {
  const std::vector<std::string_view> components = PathComponents(text);
  pending.insert(pending.end(), components.rbegin(), components.rend());
}

// The directories walked so far, the held directory first; each but the
// first is closed with it.
class Walk {
 public:
  explicit Walk(int directory) : open_{directory} {}
  ~Walk() {
    for (std::size_t i = 1; i < open_.size(); ++i) ::close(open_[i]);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  int current() const { return open_.back(); }
  void Enter(int fd) { open_.push_back(fd); }
  // Climbs to the directory above; false when that would leave the first.
  bool Leave() {
    if (open_.size() == 1) return false;
    ::close(open_.back());
    open_.pop_back();
    return true;
  }

 private:
  std::vector<int> open_;
};

// Reads the target of the link `name` in `directory` into `target`; false
// when it is no link or cannot be read.
bool ReadLink(int directory, const std::string& name, std::string& target) {
  std::vector<char> buffer(4096);
  const ssize_t got = ::readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
  if (got < 0 || static_cast<std::size_t>(got) >= buffer.size()) return false;
  target.assign(buffer.data(), static_cast<std::size_t>(got));
  return true;
}

}  // namespace

int OpenBeneath(int directory, std::string_view path, int flags) {
  if (!path.empty() && path.front() == '/') {
    errno = EXDEV;
    return -1;
  }
  std::vector<std::string> pending;
  PushComponents(path, pending);
  if (pending.empty()) pending.emplace_back(".");
  Walk walk(directory);
  int links = 0;
  while (!pending.empty()) {
    const std::string component = std::move(pending.back());
    pending.pop_back();
    if (component == "..") {
      if (!walk.Leave()) {
        errno = EXDEV;
        return -1;
      }
      if (pending.empty()) pending.emplace_back(".");
      continue;
    }
    const bool last = pending.empty();
    const int fd = ::openat(walk.current(), component.c_str(),
                            (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (last) return fd;
      walk.Enter(fd);
      continue;
    }
    const int error = errno;
    std::string target;
    if ((error != ELOOP && error != ENOTDIR) || !ReadLink(walk.current(), component, target)) {
      errno = error;
      return -1;
    }
    if (++links > kLinksMax) {
      errno = ELOOP;
      return -1;
    }
    if (target.empty() || target.front() == '/') {
      errno = EXDEV;
      return -1;
    }
    PushComponents(target, pending);
    if (pending.empty()) pending.emplace_back(".");
  }
  errno = ENOENT;
  return -1;
}

}  // namespace installer
