#include "operations/placement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "operations/held_signal.h"

namespace installer {

namespace {

std::string_view Parent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::size_t Depth(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Whether the directory `path` below `fd` holds nothing.
bool EmptyDirectory(int fd, std::string_view path) {
  const int directory =
      ::openat(fd, std::string(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return false;
  DIR* dir = ::fdopendir(directory);
  if (dir == nullptr) {
    ::close(directory);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

// Lets the owner write and search the directory `path` below `fd`: a
// directory moves to another parent only when its owner may write it (its
// ".." changes), and members move into it only so. Its own mode is given
// back with the other attributes once everything is in place.
void OpenToOwner(int fd, const std::string& path) {
  const int directory =
      ::openat(fd, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return;
  struct stat status {};
  if (::fstat(directory, &status) == 0 && (status.st_mode & S_IRWXU) != S_IRWXU)
    ::fchmod(directory, (status.st_mode & 07777) | S_IRWXU);
  ::close(directory);
}

}  // namespace

Placement::Placement(int install_fd, std::vector<int> staging_fds,
                     const std::vector<std::vector<RunMember>>& runs)
    : install_fd_(install_fd), staging_fds_(std::move(staging_fds)), runs_(runs) {
  staged_kinds_.resize(staging_fds_.size());
  for (std::size_t run = 0; run < runs.size(); ++run)
    for (const RunMember& member : runs[run]) {
      const std::string_view path = member.staged->path;
      last_run_[path] = static_cast<int>(run);
      auto& kinds = staged_kinds_[static_cast<std::size_t>(member.archive)];
      kinds[path] = member.staged->kind;
      for (std::string_view above = Parent(path); !above.empty(); above = Parent(above))
        if (!kinds.emplace(above, '5').second) break;
    }
}

Placement::State Placement::Staged(int archive, std::string_view path) const {
  const auto& kinds = staged_kinds_[static_cast<std::size_t>(archive)];
  const auto found = kinds.find(path);
  if (found == kinds.end()) return {'A', kNew};
  return {found->second, found->second == '5' ? archive : kNew};
}

Placement::State Placement::Look(std::string_view path) {
  if (const auto found = overlay_.find(path); found != overlay_.end()) return found->second;
  // Below a directory the plan moves or makes, the staging directory (or
  // nothing) decides.
  for (std::string_view above = Parent(path); !above.empty(); above = Parent(above)) {
    const auto found = overlay_.find(above);
    if (found == overlay_.end()) continue;
    if (found->second.kind != '5' || found->second.below == kNew) return {'A', kNew};
    if (found->second.below != kOnDisk) return Staged(found->second.below, path);
    break;
  }
  struct stat status {};
  if (::fstatat(install_fd_, std::string(path).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return {errno == ENOENT ? 'A' : 'E', kNew};
  if (S_ISDIR(status.st_mode)) return {'5', kOnDisk};
  return {S_ISLNK(status.st_mode) ? '2' : '0', kNew};
}

std::string Placement::PlaceMember(int run, const RunMember& member) {
  const std::string& text = member.staged->path;
  const std::string_view path = text;
  const int archive = member.archive;
  const char kind = member.staged->kind;
  const bool last = last_run_.at(path) == run;
  // A file a later run replaces is left where it is staged; a directory
  // is made by the first run that extracts it.
  if (kind != '5' && !last) return {};
  if (kind == '5' && last) {
    struct stat status {};
    if (::fstatat(staging_fds_[static_cast<std::size_t>(archive)], text.c_str(), &status,
                  AT_SYMLINK_NOFOLLOW) == 0) {
      const auto [where, fresh] = attribute_index_.emplace(path, attributes_.size());
      if (fresh)
        attributes_.emplace_back(path, status);
      else
        attributes_[where->second].second = status;
    }
  }
  // Moved already with a directory of the same archive above it.
  if (overlay_.find(path) == overlay_.end())
    for (std::string_view above = Parent(path); !above.empty(); above = Parent(above))
      if (const auto found = overlay_.find(above); found != overlay_.end()) {
        if (found->second.below == archive) return {};
        break;
      }
  const std::string_view parent = Parent(path);
  if (!parent.empty() && parent != verified_parent_) {
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      const std::string_view above = path.substr(0, slash);
      const State state = Look(above);
      if (state.kind == '5') {
        if (state.below == kOnDisk) overlay_.emplace(above, state);
        continue;
      }
      if (state.kind == 'A') {
        filled_[Parent(above)] = true;
        // The staging directory holds it (a directory /bin/tar made above
        // the member): it moves whole, with the member and all the archive
        // brings below it.
        if (Staged(archive, above).kind == '5') {
          ops_.push_back({OpKind::kMove, archive, above});
          overlay_[above] = {'5', archive};
          verified_parent_ = {};
          return {};
        }
        ops_.push_back({OpKind::kMakeDirectory, -1, above});
        overlay_[above] = {'5', kNew};
        continue;
      }
      return text + ": not extracted: " + std::string(above) +
             (state.kind == '2' ? " is a symbolic link" : " is not a directory");
    }
    verified_parent_ = parent;
  }
  filled_[parent] = true;
  const State state = Look(path);
  if (state.kind == 'E')
    return text + ": not extracted: " + std::strerror(errno) + " in the install directory";
  if (kind == '5') {
    if (state.kind == 'A') {
      ops_.push_back({OpKind::kMove, archive, path});
    } else if (state.kind == '5') {
      overlay_.emplace(path, state);
      return {};
    } else if (state.kind == '2') {
      return text + ": not extracted: " + text + " is a symbolic link";
    } else {
      ops_.push_back({OpKind::kExchange, archive, path});
    }
    overlay_[path] = {'5', archive};
    verified_parent_ = {};
    return {};
  }
  if (state.kind == '5') {
    if (state.below != kOnDisk || filled_.count(path) != 0 || !EmptyDirectory(install_fd_, path))
      return text + ": not extracted: a directory that is not empty stands there";
    verified_parent_ = {};
  }
  ops_.push_back({state.kind == 'A' ? OpKind::kMove : OpKind::kExchange, archive, path});
  overlay_[path] = {kind, kNew};
  return {};
}

std::string Placement::Plan() {
  for (std::size_t run = 0; run < runs_.size(); ++run)
    for (const RunMember& member : runs_[run])
      if (std::string problem = PlaceMember(static_cast<int>(run), member); !problem.empty())
        return problem;
  // Attributes deepest first, so that a directory closed to writing is
  // closed after what lies below it.
  std::stable_sort(attributes_.begin(), attributes_.end(), [](const auto& a, const auto& b) {
    return Depth(a.first) > Depth(b.first);
  });
  planned_ = true;
  return {};
}

bool Placement::Perform(const Op& op, bool undo) {
  const std::string path(op.path);
  const int staging = op.archive >= 0 ? staging_fds_[static_cast<std::size_t>(op.archive)] : -1;
  switch (op.kind) {
    case OpKind::kMakeDirectory:
      return undo ? ::unlinkat(install_fd_, path.c_str(), AT_REMOVEDIR) == 0
                  : ::mkdirat(install_fd_, path.c_str(), 0777) == 0;
    case OpKind::kMove:
      return undo ? ::renameat2(install_fd_, path.c_str(), staging, path.c_str(),
                                RENAME_NOREPLACE) == 0
                  : ::renameat2(staging, path.c_str(), install_fd_, path.c_str(),
                                RENAME_NOREPLACE) == 0;
    case OpKind::kExchange:
      return ::renameat2(staging, path.c_str(), install_fd_, path.c_str(), RENAME_EXCHANGE) == 0;
  }
  return false;
}

void Placement::Undo(std::size_t done) {
  while (done > 0) Perform(ops_[--done], true);
}

std::string Placement::Carry(int& signal_number) {
  signal_number = 0;
  if (!planned_) return "nothing planned";
  for (const auto& run : runs_)
    for (const RunMember& member : run)
      if (member.staged->kind == '5')
        OpenToOwner(staging_fds_[static_cast<std::size_t>(member.archive)], member.staged->path);
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    if (i % 64 == 0 && (signal_number = SignalEndingWork()) != 0) {
      Undo(i);
      return {};
    }
    if (!Perform(ops_[i], false)) {
      const std::string why = std::string(ops_[i].path) +
                              ": cannot be moved into place: " + std::strerror(errno);
      Undo(i);
      return why;
    }
  }
  // The directories' attributes as the archives carry them: what the moves
  // changed (times) and what a directory already there had.
  std::vector<std::pair<std::string_view, struct stat>> before;
  const auto apply = [&](std::string_view path, const struct stat& status, bool keep) {
    const int fd = ::openat(install_fd_, std::string(path).c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat old {};
    if (keep && ::fstat(fd, &old) == 0) before.emplace_back(path, old);
    if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
      // Only the superuser gives files away; others keep their own.
    }
    ::fchmod(fd, status.st_mode & 07777);
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(fd, times);
    ::close(fd);
  };
  for (const auto& [path, status] : attributes_) apply(path, status, true);
  if ((signal_number = SignalEndingWork()) != 0) {
    for (auto it = before.rbegin(); it != before.rend(); ++it) apply(it->first, it->second, false);
    Undo(ops_.size());
  }
  return {};
}

}  // namespace installer
