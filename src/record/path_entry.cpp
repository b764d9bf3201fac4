/*
 * Reads what a path holds into a PathEntry, or tells that it is absent or why it cannot be
 * examined. GatherEntry walks down to the last directory and calls EntryAt for the final name;
 * EntryAt takes the name's status and, for a regular file, opens it and passes the descriptor to
 * EntryOfObject, which adds the checksum. Failures travel as errno values, so errno has to be read
 * before another call can change it.
 */
#include "record/path_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "checksums/sha256.h"
#include "system/path_components.h"

namespace installer {

namespace {

PathKind KindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return PathKind::kFile;
    case S_IFDIR:
      return PathKind::kDirectory;
    case S_IFLNK:
      return PathKind::kLink;
    case S_IFIFO:
      return PathKind::kFifo;
    default:
      return PathKind::kOther;
  }
}

EntryLookup Unreadable(int error) {
  EntryLookup lookup;
  lookup.status = EntryLookup::Status::kUnreadable;
  lookup.error = error;
  return lookup;
}

// The entry's fields that the status gives.
EntryLookup FromStatus(const struct stat& status, std::string path) {
  EntryLookup lookup;
  lookup.status = EntryLookup::Status::kPresent;
  PathEntry& entry = lookup.entry;
  entry.path = std::move(path);
  entry.kind = KindOf(status.st_mode);
  // Only files and links keep a size; for a directory st_size depends on the file system and would
  // say nothing about its contents.
  entry.size = entry.kind == PathKind::kFile || entry.kind == PathKind::kLink
                   ? static_cast<std::uint64_t>(status.st_size)
                   : 0;
  // Keeps the set-user-ID, set-group-ID and sticky bits along with the permissions, and drops the
  // file type.
  entry.mode = status.st_mode & 07777;
  entry.uid = status.st_uid;
  entry.gid = status.st_gid;
  entry.mtime_seconds = status.st_mtim.tv_sec;
  entry.mtime_nanoseconds = static_cast<std::uint32_t>(status.st_mtim.tv_nsec);
  return lookup;
}

// The SHA-256 of the file open as `fd`, read from its start; empty on a
// read error (errno telling why).
std::string Checksum(int fd) {
  checking::Sha256 sum;
  std::vector<char> buffer(1 << 16);
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    // An empty string can stand for failure because a digest is never empty, not even that of an
    // empty file.
    if (got < 0) return {};
    if (got == 0) break;
    sum.Update(buffer.data(), static_cast<std::size_t>(got));
    at += got;
  }
  return sum.HexDigest();
}

// A link's target, read at `name` in `dir` ("" with an O_PATH descriptor of
// the link itself); false on failure.
bool ReadTarget(int dir, const char* name, std::uint64_t size, std::string& target) {
  // readlinkat cuts a long target silently, so the buffer has room beyond the expected size to
  // show growth. With size 5 the buffer holds 7, and a result of 6 or 7 means the target became
  // longer.
  std::vector<char> text(size + 2);
  const ssize_t got = ::readlinkat(dir, name, text.data(), text.size());
  if (got < 0) return false;
  if (static_cast<std::size_t>(got) > size) {
    errno = EAGAIN;  // it changed while it was read
    return false;
  }
  // The length is passed because readlinkat writes no terminating null.
  target.assign(text.data(), static_cast<std::size_t>(got));
  return true;
}

}  // namespace

EntryLookup EntryOfObject(int fd, std::string path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Unreadable(errno);
  EntryLookup lookup = FromStatus(status, std::move(path));
  PathEntry& entry = lookup.entry;
  if (entry.kind == PathKind::kFile) {
    entry.sha256 = Checksum(fd);
    if (entry.sha256.empty()) return Unreadable(errno);
  } else if (entry.kind == PathKind::kLink) {
    if (!ReadTarget(fd, "", entry.size, entry.link_target)) return Unreadable(errno);
    // A target that became shorter is accepted, so the size is set again to agree with the text
    // actually read.
    entry.size = entry.link_target.size();
  }
  return lookup;
}

EntryLookup EntryAt(int parent, const std::string& name, std::string path) {
  struct stat status {};
  if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    // Both errors mean that nothing exists under this name; any other one leaves that open and is
    // reported as unreadable.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return Unreadable(errno);
  }
  if (S_ISREG(status.st_mode)) {
    // The name may have been replaced since fstatat: O_NONBLOCK keeps the open from hanging on a
    // FIFO, and O_NOFOLLOW makes it fail on a link.
    const int fd =
        ::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Unreadable(errno);
    struct stat opened {};
    EntryLookup lookup;
    if (::fstat(fd, &opened) != 0)
      lookup = Unreadable(errno);
    else if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino)
      lookup = Unreadable(EAGAIN);  // replaced while it was examined
    else
      lookup = EntryOfObject(fd, std::move(path));
    ::close(fd);
    return lookup;
  }
  // Whatever is not a regular file is described without opening it, so a FIFO or device is not
  // disturbed.
  EntryLookup lookup = FromStatus(status, std::move(path));
  if (lookup.entry.kind == PathKind::kLink) {
    if (!ReadTarget(parent, name.c_str(), lookup.entry.size, lookup.entry.link_target))
      return Unreadable(errno);
    lookup.entry.size = lookup.entry.link_target.size();
  }
  return lookup;
}

EntryLookup GatherEntry(int root, const std::string& path) {
  const std::vector<std::string_view> components = PathComponents(path);
  // No components means the root directory itself.
  if (components.empty()) return EntryAt(root, ".", path);
  int dir = root;
  EntryLookup lookup;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const std::string component(components[i]);
    const int next =
        ::openat(dir, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved at once, since the fstatat and close below may overwrite errno.
    int error = errno;
    struct stat status {};
    // A link where a directory should be stands in the way: not absent.
    if (next < 0 && (error == ENOTDIR || error == ELOOP) &&
        ::fstatat(dir, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode))
      error = ELOOP;
    // Each directory is closed as soon as the next open was tried, but root belongs to the caller
    // and stays open. For "a/b/c", a is opened in root, b in a, then a is closed and c is looked
    // up in b.
    if (dir != root) ::close(dir);
    if (next < 0) {
      if (error == ENOENT || error == ENOTDIR) return {};
      return Unreadable(error);
    }
    dir = next;
  }
  lookup = EntryAt(dir, std::string(components.back()), path);
  if (dir != root) ::close(dir);
  return lookup;
}

}  // namespace installer
