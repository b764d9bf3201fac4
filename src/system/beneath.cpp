#include "system/beneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace installer {

namespace {

// As many links as the kernel follows in one path.
constexpr int kLinksMax = 40;

// The components of `text`, last first, so that the next one to walk is at
// the back; empty and "." components are left out.
void PushComponents(std::string_view text, std::vector<std::string>& pending) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view component = text.substr(start, slash - start);
    if (!component.empty() && component != ".") components.emplace_back(component);
    start = slash + 1;
  }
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
