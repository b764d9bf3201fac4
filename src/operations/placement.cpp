/*
 * Brings staged members into the install directory by renames that can be undone. Plan works out
 * the operations without changing the disk, tracking their expected result in overlay_; Prepare
 * readies replacements and new directories under `park_fd`; MakeJournal records the steps and the
 * directories as they were; Carry performs the operations, then sets directory attributes. The
 * calls belong in that order, since the journal needs identities that Prepare fills in and Carry
 * undoes by the journal. Paths are kept as views, so the staged members' path texts must outlive
 * the object.
 */
#include "operations/placement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "operations/directory_chain.h"

namespace installer {

namespace {

// "lib/a/b" gives "lib/a", and "lib" gives the empty path, which stands for the install directory
// itself and ends the loops that climb upward.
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
  // A directory that cannot be opened counts as not empty, so PlaceMember refuses to put a file in
  // its place.
  if (directory < 0) return false;
  // On success the stream owns the descriptor and closedir closes it; only on failure must it be
  // closed here.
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
  // Only the owner's bits are added: mode 0555 becomes 0755, and 0755 is left alone.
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
      // Runs are met in order, so the highest stays: a path held by runs 0 and 2 ends with 2.
      last_run_[path] = static_cast<int>(run);
      auto& kinds = staged_kinds_[static_cast<std::size_t>(member.archive)];
      kinds[path] = member.staged->kind;
      // Directories above a member may have no entry of their own, yet /bin/tar makes them, so
      // they are entered as '5'. The climb stops at a path already entered, because the paths
      // above that one were entered with it.
      for (std::string_view above = Parent(path); !above.empty(); above = Parent(above))
        if (!kinds.emplace(above, '5').second) break;
    }
}

// 'A' means absent. For a directory, `below` names the archive whose staging directory decides
// what lies under it.
Placement::State Placement::Staged(int archive, std::string_view path) const {
  const auto& kinds = staged_kinds_[static_cast<std::size_t>(archive)];
  const auto found = kinds.find(path);
  if (found == kinds.end()) return {'A', kNew};
  return {found->second, found->second == '5' ? archive : kNew};
}

// Tells what will stand at `path` after the operations planned so far: the path's own overlay
// entry decides, else the nearest one above it, else the disk.
Placement::State Placement::Look(std::string_view path) {
  if (const auto found = overlay_.find(path); found != overlay_.end()) return found->second;
  // Below a directory the plan moves or makes, the staging directory (or
  // nothing) decides.
  for (std::string_view above = Parent(path); !above.empty(); above = Parent(above)) {
    const auto found = overlay_.find(above);
    if (found == overlay_.end()) continue;
    // Below a file, or a directory the plan makes empty, there is only what the overlay names
    // itself.
    if (found->second.kind != '5' || found->second.below == kNew) return {'A', kNew};
    if (found->second.below != kOnDisk) return Staged(found->second.below, path);
    break;
  }
  struct stat status {};
  // 'E' is any failure other than absence; PlaceMember reads errno for its message, so nothing may
  // change it in between.
  if (::fstatat(install_fd_, std::string(path).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return {errno == ENOENT ? 'A' : 'E', kNew};
  if (S_ISDIR(status.st_mode)) return {'5', kOnDisk, IdentityOf(status)};
  return {S_ISLNK(status.st_mode) ? '2' : '0', kNew, IdentityOf(status)};
}

FileIdentity Placement::StagedIdentity(int archive, std::string_view path) const {
  struct stat status {};
  if (::fstatat(staging_fds_[static_cast<std::size_t>(archive)], std::string(path).c_str(),
                &status, AT_SYMLINK_NOFOLLOW) != 0)
    return {};
  return IdentityOf(status);
}

// Notes the identity by which Carry recognises a directory on its way. The first one noted stays.
// A directory the plan makes has none yet; Prepare enters it.
void Placement::Remember(std::string_view path, const State& state) {
  if (identities_.count(path) != 0) return;
  if (state.below == kOnDisk) {
    identities_[path] = state.identity;
    on_disk_[path] = true;
  } else if (state.below >= 0) {
    identities_[path] = StagedIdentity(state.below, path);
  }
}

// Plans one member against the state the earlier ones leave. An empty result means it is placed or
// needs no operation; a text ends the plan.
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
      // The first run that holds a directory moves it, but the last one gives its attributes.
      // attribute_index_ finds the path's place in attributes_, so a repeated entry in that run
      // overwrites the earlier status.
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
        // The nearest planned directory decides. If archive 0 moved "lib", its "lib/a" went along
        // and needs nothing, while "lib/b" of archive 1 needs an operation of its own.
        if (found->second.below == archive) return {};
        break;
      }
  const std::string_view parent = Parent(path);
  // Neighbours in one directory share the walk: verified_parent_ is the last parent checked all
  // the way down. It is cleared wherever an operation may have changed a directory on that way.
  if (!parent.empty() && parent != verified_parent_) {
    // For "a/b/c" this looks at "a", then "a/b"; the member itself is handled after the loop.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      const std::string_view above = path.substr(0, slash);
      const State state = Look(above);
      if (state.kind == '5') {
        if (state.below == kOnDisk) overlay_.emplace(above, state);
        Remember(above, state);
        continue;
      }
      if (state.kind == 'A') {
        // filled_ marks a directory that is to receive an entry, so that a later file does not
        // take its place as an empty one.
        filled_[Parent(above)] = true;
        // The staging directory holds it (a directory /bin/tar made above
        // the member): it moves whole, with the member and all the archive
        // brings below it.
        if (Staged(archive, above).kind == '5') {
          ops_.push_back({OpKind::kMove, archive, above, StagedIdentity(archive, above), {}});
          identities_[above] = ops_.back().placed;
          overlay_[above] = {'5', archive};
          verified_parent_ = {};
          return {};
        }
        // Operations run in the order they are pushed, so a directory comes before what goes into
        // it. Its identity stays blank until Prepare has made it.
        ops_.push_back({OpKind::kMakeDirectory, -1, above, {}, {}});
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
      ops_.push_back({OpKind::kMove, archive, path, StagedIdentity(archive, path), {}});
    } else if (state.kind == '5') {
      // A directory already there stays and takes in the new members. No operation is needed; only
      // its attributes change at the end.
      overlay_.emplace(path, state);
      Remember(path, state);
      return {};
    } else if (state.kind == '2') {
      return text + ": not extracted: " + text + " is a symbolic link";
    } else {
      // A file gives way to the directory; its identity goes along so that Perform can tell
      // whether it is still the same file.
      ops_.push_back(
          {OpKind::kExchange, archive, path, StagedIdentity(archive, path), state.identity});
    }
    identities_[path] = ops_.back().placed;
    overlay_[path] = {'5', archive};
    verified_parent_ = {};
    return {};
  }
  if (state.kind == '5') {
    // A file may replace a directory only when that directory is on disk, the plan puts nothing
    // into it and it is empty now.
    if (state.below != kOnDisk || filled_.count(path) != 0 || !EmptyDirectory(install_fd_, path))
      return text + ": not extracted: a directory that is not empty stands there";
    verified_parent_ = {};
  }
  ops_.push_back({state.kind == 'A' ? OpKind::kMove : OpKind::kExchange, archive, path,
                  StagedIdentity(archive, path), state.identity});
  // Marks the path as no directory, so Look finds nothing below it and a later member there is
  // refused.
  overlay_[path] = {kind, kNew};
  return {};
}

std::string Placement::Plan() {
  // The first problem leaves planned_ false, and Prepare and Carry then refuse to run.
  for (std::size_t run = 0; run < runs_.size(); ++run)
    for (const RunMember& member : runs_[run])
      if (std::string problem = PlaceMember(static_cast<int>(run), member); !problem.empty())
        return problem;
  // The commit reaches each directory that takes attributes through the
  // directories above it: what each of them is, once everything is moved.
  for (const auto& attribute : attributes_) {
    const std::string_view path = attribute.first;
    // For "a/b" the prefixes are "a" and then, with `end` at npos, the whole path, after which the
    // loop stops.
    for (std::size_t end = path.find('/');; end = path.find('/', end + 1)) {
      const std::string_view prefix = path.substr(0, end);
      if (identities_.count(prefix) == 0) Remember(prefix, Look(prefix));
      if (end == std::string_view::npos) break;
    }
  }
  // Attributes deepest first, so that a directory closed to writing is
  // closed after what lies below it.
  std::stable_sort(attributes_.begin(), attributes_.end(), [](const auto& a, const auto& b) {
    return Depth(a.first) > Depth(b.first);
  });
  planned_ = true;
  return {};
}

std::string Placement::Prepare(int park_fd) {
  if (!planned_) return "nothing planned";
  for (const auto& run : runs_)
    for (const RunMember& member : run)
      if (member.staged->kind == '5')
        OpenToOwner(staging_fds_[static_cast<std::size_t>(member.archive)], member.staged->path);
  // The position in ops_ names the parked entry, 'd' for a made directory and 's' for a
  // replacement. Perform builds the same names, so ops_ must not change in between. Plain moves
  // stay in staging until then.
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    Op& op = ops_[i];
    if (op.kind == OpKind::kMakeDirectory) {
      const std::string name = ParkedName('d', i);
      struct stat status {};
      if (::mkdirat(park_fd, name.c_str(), 0777) != 0 ||
          ::fstatat(park_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::string(op.path) + ": cannot be made ready: " + std::strerror(errno);
      op.placed = IdentityOf(status);
      // The identity exists only once the directory does, so a journal made before this would
      // carry a blank one.
      identities_[op.path] = op.placed;
    } else if (op.kind == OpKind::kExchange) {
      // Both in directories of the installer's own: nobody else sees it.
      if (::renameat(staging_fds_[static_cast<std::size_t>(op.archive)],
                     std::string(op.path).c_str(), park_fd, ParkedName('s', i).c_str()) != 0)
        return std::string(op.path) + ": cannot be made ready: " + std::strerror(errno);
    }
  }
  return {};
}

Journal Placement::MakeJournal() const {
  Journal journal;
  for (const Op& op : ops_) {
    JournalStep step;
    step.kind = op.kind == OpKind::kMakeDirectory ? JournalStep::Kind::kMake
                : op.kind == OpKind::kMove        ? JournalStep::Kind::kMove
                                                  : JournalStep::Kind::kReplace;
    step.path = std::string(op.path);
    step.placed = op.placed;
    step.replaced = op.replaced;
    journal.steps.push_back(std::move(step));
  }
  // The directories of the install directory whose entries or attributes
  // change, as they are now.
  std::vector<std::string_view> changed;
  std::unordered_map<std::string_view, bool> seen;
  const auto add = [&](std::string_view path) {
    // The empty path is the install directory. Any other counts only when it is on disk before the
    // commit, as one the plan brings has no earlier state to give back.
    if ((path.empty() || on_disk_.count(path) != 0) && seen.emplace(path, true).second)
      changed.push_back(path);
  };
  for (const Op& op : ops_) add(Parent(op.path));
  for (const auto& attribute : attributes_) add(attribute.first);
  std::stable_sort(changed.begin(), changed.end(),
                   [](std::string_view a, std::string_view b) { return Depth(a) > Depth(b); });
  DirectoryChain chain(install_fd_);
  for (const std::string_view path : changed) {
    const int fd = chain.Open(path);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) continue;
    DirectoryBefore before;
    before.path = std::string(path);
    before.identity = IdentityOf(status);
    before.mode = status.st_mode;
    before.uid = status.st_uid;
    before.gid = status.st_gid;
    before.atime = status.st_atim;
    before.mtime = status.st_mtim;
    journal.directories.push_back(std::move(before));
  }
  return journal;
}

// Performs one operation on the last name of its path within the open directory `parent`; empty on
// success, else the reason.
std::string Placement::Perform(std::size_t index, int park_fd, int parent) {
  const Op& op = ops_[index];
  const std::string name(NameOf(op.path));
  const std::string ready = ParkedName(op.kind == OpKind::kMakeDirectory ? 'd' : 's', index);
  const auto failed = [&] {
    return std::string(op.path) + ": cannot be moved into place: " + std::strerror(errno);
  };
  switch (op.kind) {
    case OpKind::kMakeDirectory:
      // RENAME_NOREPLACE makes the rename fail when something has appeared at the name since the
      // plan found it free.
      if (::renameat2(park_fd, ready.c_str(), parent, name.c_str(), RENAME_NOREPLACE) != 0)
        return failed();
      return {};
    case OpKind::kMove:
      if (::renameat2(staging_fds_[static_cast<std::size_t>(op.archive)],
                      std::string(op.path).c_str(), parent, name.c_str(), RENAME_NOREPLACE) != 0)
        return failed();
      return {};
    case OpKind::kExchange: {
      struct stat status {};
      if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !(IdentityOf(status) == op.replaced))
        return std::string(op.path) + ": cannot be moved into place: it changed since the plan";
      std::string aside = ready;
      // The exchange leaves the old entry under the replacement's parked name, so `aside` stays
      // equal to `ready`.
      if (::renameat2(park_fd, ready.c_str(), parent, name.c_str(), RENAME_EXCHANGE) != 0) {
        // Without an atomic exchange (NFS), two renames; the journal
        // covers the moment between them.
        if (errno != EINVAL) return failed();
        // The replacement still holds its 's' name here, so the old entry needs another and goes
        // aside under 'o'.
        aside = ParkedName('o', index);
        if (::renameat2(parent, name.c_str(), park_fd, aside.c_str(), RENAME_NOREPLACE) != 0 ||
            ::renameat2(park_fd, ready.c_str(), parent, name.c_str(), RENAME_NOREPLACE) != 0)
          return failed();
      }
      // What went aside must be what the plan saw there.
      if (::fstatat(park_fd, aside.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !(IdentityOf(status) == op.replaced))
        return std::string(op.path) + ": cannot be moved into place: it changed since the plan";
      return {};
    }
  }
  return {};
}

// `before_step` hears each operation's position before it starts and, at the end, the count before
// the attributes: with 3 operations 0, 1, 2, 3.
std::string Placement::Carry(int park_fd, const Journal& journal,
                             const std::function<void(std::size_t)>& before_step,
                             std::vector<std::string>& unrestored) {
  unrestored.clear();
  if (!planned_) return "nothing planned";
  // The check accepts a directory only when an identity was noted for its path and still matches.
  DirectoryChain chain(install_fd_, [&](std::string_view path, const struct stat& status) {
    const auto found = identities_.find(path);
    return found != identities_.end() && found->second == IdentityOf(status);
  });
  const auto undo = [&](std::size_t done, std::string why) {
    unrestored = UndoSteps(install_fd_, park_fd, journal, done);
    return why;
  };
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    if (before_step) before_step(i);
    const std::string_view parent_path = Parent(ops_[i].path);
    const int parent = chain.Open(parent_path);
    if (parent < 0)
      return undo(i, std::string(ops_[i].path) + ": cannot be moved into place: " +
                         (errno == ESTALE || errno == ENOTDIR
                              ? std::string(parent_path) + " is not the directory the plan saw"
                              : std::string(std::strerror(errno))));
    // A failed operation may be half done, as between the two renames of an exchange, so it is
    // counted in and i + 1 steps are undone. When the parent could not be opened, step i had not
    // begun and only i are.
    if (std::string why = Perform(i, park_fd, parent); !why.empty()) return undo(i + 1, why);
    // Something else stands at this path now, so a directory the chain knew there no longer
    // counts.
    chain.Forget(ops_[i].path);
  }
  if (before_step) before_step(ops_.size());
  // The directories' attributes as the archives carry them, each set
  // through a descriptor of the directory itself, matched to the plan.
  for (const auto& [path, status] : attributes_) {
    const int fd = chain.Open(path);
    if (fd < 0)
      return undo(ops_.size(), std::string(path) + ": cannot be given its attributes: " +
                                   (errno == ESTALE || errno == ENOTDIR
                                        ? std::string("not the directory the plan saw")
                                        : std::string(std::strerror(errno))));
    if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
      // Only the superuser gives files away; others keep their own.
    }
    ::fchmod(fd, status.st_mode & 07777);
    // Times are set after all the moves, because each entry moved into or out of a directory
    // changes its modification time.
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(fd, times);
  }
  return {};
}

}  // namespace installer
