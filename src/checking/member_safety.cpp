/*
 * Judges archive members one at a time from their recorded fields and extracts nothing. Check
 * reports what concerns a single member at once, and goes on after a finding, so one member can
 * give several. Owners are only counted there, with the first foreign one kept in words, so Finish
 * has to follow the last Check for them to be reported.
 */
#include "checking/member_safety.h"

#include <sys/stat.h>

#include "medium/link_target.h"
#include "medium/member_path.h"

namespace installer::checking {

namespace {

// Compares whole components: in "a/../b" the second one, from offset 2 to the slash at 4, matches,
// while "a..b" does not. The last component has no slash after it and is compared to the end of
// the path.
bool HasDotDot(const std::string& path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    if (path.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") ==
        0)
      return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

}  // namespace

bool LeavesInstallDirectory(const std::string& name, const std::string& target) {
  return !LinkTargetPath(name, target).has_value();
}

void MemberSafety::Check(const Member& member, bool target_judged_with_product) {
  // Most members are harmless: the place is named only for a warning.
  const auto warn = [&](const std::string& message) {
    report_.Warning(archive_ + ": member " + member.name, message);
  };
  // A problem, unlike the other findings here, which are warnings. A name for which InstallPath
  // gives no path skips this test but still gets those below.
  if (const auto path = InstallPath(member.name); path && IsInstallersOwnName(*path))
    report_.Problem(archive_ + ": member " + member.name,
                    "the name is the installer's own (" + std::string(kInstallerDirectoryName) +
                        ", " + std::string(kStagingPrefix) +
                        "...) in an install directory: a load that brings it fails");
  if (!member.name.empty() && member.name.front() == '/')
    warn("an absolute name");
  else if (HasDotDot(member.name))
    warn("a name with a '..' component");
  switch (member.type) {
    case S_IFCHR:
    case S_IFBLK:
      warn("a device node");
      break;
    case S_IFIFO:
      warn("a FIFO");
      break;
    case S_IFSOCK:
      warn("a socket");
      break;
    case S_IFLNK:
      if (!target_judged_with_product && LeavesInstallDirectory(member.name, member.symlink))
        warn("a symbolic link to " + member.symlink + ", which " +
             std::string(WhereTheLinkEnds(LinkEnd::Place::kOutside)));
      break;
    default:
      break;
  }
  // A hard link is known by type 0 with a link name. That name is tested by itself, not joined to
  // the member's directory, and a ".." anywhere in it is enough.
  if (member.type == 0 && !member.hardlink.empty() &&
      (member.hardlink.front() == '/' || HasDotDot(member.hardlink)))
    warn("a hard link to " + member.hardlink + ", which lies out of the install directory");
  // Symbolic links are left out because their own permission bits grant nothing. A member with
  // both bits, such as mode 06755, is described as set-user-ID only.
  if (member.type != S_IFLNK && (member.permissions & (S_ISUID | S_ISGID)) != 0)
    warn((member.permissions & S_ISUID) != 0 ? "set-user-ID" : "set-group-ID");
  if (member.uid != 0 || member.gid != 0) {
    // The count is compared before it is raised, so only the first foreign owner is stored, for
    // example "bin/x (500:100)".
    if (foreign_owners_++ == 0)
      first_foreign_ =
          member.name + " (" + std::to_string(member.uid) + ":" + std::to_string(member.gid) + ")";
  }
}

void MemberSafety::Finish() {
  if (foreign_owners_ == 0) return;
  report_.Warning(archive_, std::to_string(foreign_owners_) +
                                " member(s) not owned by root, extracted as root with that "
                                "owner; the first: " +
                                first_foreign_);
}

}  // namespace installer::checking
