#include "checking/installed_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "checking/file_type.h"

namespace installer::checking {

namespace {

// Reads up to `size` bytes, short only at the end of the file.
long ReadFully(int fd, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

// The member's name below the install directory, as the extractor takes
// it: a leading '/' dropped.
const char* Relative(const std::string& name) {
  std::size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  return skip == name.size() ? "." : name.c_str() + skip;
}

// "1000 (name)", or the number alone when the archive names no one.
std::string Named(const std::string& name, std::int64_t id) {
  return std::to_string(id) + (name.empty() ? "" : " (" + name + ")");
}

// "2026-12-18 10:24:28 UTC", or the number of seconds when it has no date.
std::string Timestamp(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  struct tm parts {};
  char text[64];
  if (::gmtime_r(&time, &parts) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
    return std::to_string(seconds) + " s";
  return text;
}

// "0755", as chmod takes it.
std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

}  // namespace

InstalledTree::InstalledTree(const std::string& install_dir, bool absent_is_problem,
                             bool compare_owners)
    : directory_(install_dir),
      root_(::open(install_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      absent_is_problem_(absent_is_problem),
      compare_owners_(compare_owners) {
  if (root_ < 0) root_error_ = errno;
}

bool InstalledTree::RunAsRoot() { return ::geteuid() == 0; }

void InstalledTree::CompareAttributes(const Member& member, const struct stat& status,
                                      const std::string& archive, PathFinding& finding) {
  const auto differ = [&finding](unsigned bits, std::string why) {
    finding.differs |= bits;
    if (finding.why.empty()) finding.why = std::move(why);
  };
  if (compare_owners_) {
    const uid_t user = owner_ids_.User(member.uname, member.uid);
    if (status.st_uid != user)
      differ(kOwnerDiffers, "owner " + std::to_string(status.st_uid) + ", the member in " +
                                archive + " has " + Named(member.uname, user));
    const gid_t group = owner_ids_.Group(member.gname, member.gid);
    if (status.st_gid != group)
      differ(kGroupDiffers, "group " + std::to_string(status.st_gid) + ", the member in " +
                                archive + " has " + Named(member.gname, group));
  }
  // A directory's time changes whenever a name in it comes or goes, by a
  // later load or removal of another package too: it tells nothing.
  if (S_ISDIR(status.st_mode)) return;
  if (static_cast<std::int64_t>(status.st_mtim.tv_sec) != member.mtime)
    differ(kTimeDiffers, "modified at " + Timestamp(status.st_mtim.tv_sec) +
                             ", the member in " + archive + " at " + Timestamp(member.mtime));
}

InstalledTree::~InstalledTree() {
  if (root_ >= 0) ::close(root_);
}

InstalledTree::Contents InstalledTree::SameContents(const char* name, MemberData& data,
                                                    std::int64_t size) {
  const int fd = ::openat(root_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Contents::kUnreadable;
  Contents contents = Contents::kSame;
  // The sizes agree: the file's end need not be read to be found.
  for (std::int64_t left = size; left > 0 && contents == Contents::kSame;) {
    const long want = data.Read(wanted_.data(), wanted_.size());
    if (want <= 0 || want > left) {
      contents = Contents::kDiffer;
      break;
    }
    const long got = ReadFully(fd, found_.data(), static_cast<std::size_t>(want));
    if (got < 0)
      contents = Contents::kUnreadable;
    else if (got != want ||
             std::memcmp(wanted_.data(), found_.data(), static_cast<std::size_t>(want)) != 0)
      contents = Contents::kDiffer;
    left -= want;
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return contents;
}

PathFinding InstalledTree::Examine(const Member& member, MemberData& data,
                                   std::optional<std::uint64_t> toc_size, const std::string& toc,
                                   std::size_t toc_line, const std::string& archive) {
  // Paths are looked up from the install directory's descriptor: a shorter
  // walk per path, and the text is made only for a finding.
  const char* name = Relative(member.name);
  PathFinding finding;
  // Each difference adds its bits; the first one found gives the words.
  const auto differ = [&finding](unsigned bits, std::string why) {
    finding.differs |= bits;
    if (finding.why.empty()) finding.why = std::move(why);
  };
  struct stat status {};
  if (root_ < 0) errno = root_error_;
  if (root_ < 0 || ::fstatat(root_, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return finding;
    // Something stands in the way of knowing: not taken as absent.
    finding.present = true;
    differ(kUnreadable, std::string("cannot be examined: ") + std::strerror(errno));
    return finding;
  }
  finding.present = true;
  const mode_t installed = status.st_mode & S_IFMT;
  // A hard link is installed as a regular file.
  const mode_t expected = member.type == 0 ? S_IFREG : member.type;
  if (installed != expected) {
    differ(kKindDiffers, std::string(TypeName(installed)) + ", the medium has " +
                             TypeName(expected) + " (" + archive + ")");
    return finding;
  }
  if (expected == S_IFLNK) {
    std::vector<char> target(static_cast<std::size_t>(status.st_size) + 2);
    const ssize_t got = ::readlinkat(root_, name, target.data(), target.size());
    if (got < 0) {
      differ(kUnreadable, std::string("cannot be examined: ") + std::strerror(errno));
      return finding;
    }
    const std::string found(target.data(), static_cast<std::size_t>(got));
    if (found != member.symlink)
      differ(kLinkTargetDiffers,
             "a symbolic link to " + found + ", the medium's points to " + member.symlink);
    // A link's own mode means nothing.
    CompareAttributes(member, status, archive, finding);
    return finding;
  }
  if (expected == S_IFREG) {
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const bool member_size =
        member.type == S_IFREG && size != static_cast<std::uint64_t>(member.size);
    if (toc_size && size != *toc_size) {
      differ(kSizeDiffers | (member_size ? kContentDiffers : 0U),
             std::to_string(size) + " bytes, the table of contents says " +
                 std::to_string(*toc_size) + " (" + At(toc, toc_line) + ")");
    } else if (member_size) {
      differ(kSizeDiffers | kContentDiffers, std::to_string(size) + " bytes, the member in " +
                                                 archive + " has " + std::to_string(member.size));
    } else if (member.type == S_IFREG) {
      switch (SameContents(name, data, member.size)) {
        case Contents::kSame:
          break;
        case Contents::kDiffer:
          differ(kContentDiffers, "contents differ from the member in " + archive);
          break;
        case Contents::kUnreadable:
          differ(kUnreadable, std::string("contents cannot be read: ") + std::strerror(errno));
          break;
      }
    } else if (member.type == 0) {
      // A hard link: the same file as the path it links to.
      struct stat linked {};
      if (::fstatat(root_, Relative(member.hardlink), &linked, AT_SYMLINK_NOFOLLOW) != 0 ||
          linked.st_ino != status.st_ino || linked.st_dev != status.st_dev)
        differ(kLinkTargetDiffers, "not the same file as " + directory_ + "/" + member.hardlink +
                                       ", as the hard link in " + archive + " makes it");
    }
  }
  const mode_t mode = status.st_mode & 07777;
  if (mode != member.permissions)
    differ(kModeDiffers, "mode " + Octal(mode) + ", the member in " + archive + " has " +
                             Octal(member.permissions));
  // A hard link's file is the one its target names, compared in its own
  // right: whichever of the two came last set the file's attributes.
  if (member.type != 0) CompareAttributes(member, status, archive, finding);
  return finding;
}

PathFinding InstalledTree::Compare(const Member& member, MemberData& data,
                                   std::optional<std::uint64_t> toc_size, const std::string& toc,
                                   std::size_t toc_line, const std::string& archive,
                                   Report& report) {
  ++compared_;
  PathFinding finding = Examine(member, data, toc_size, toc, toc_line, archive);
  const auto path = [&] { return directory_ + "/" + member.name; };
  if (!finding.present) {
    ++absent_;
    if (absent_is_problem_) report.Problem(path(), "absent");
  } else if (finding.differs != 0) {
    ++differing_;
    report.Problem(path(), finding.why);
  }
  return finding;
}

}  // namespace installer::checking
