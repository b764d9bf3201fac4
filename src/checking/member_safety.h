#pragma once
// Archive members that are unsafe to extract as root, reported as
// warnings: device nodes, FIFOs and sockets, set-user-ID and set-group-ID
// files, links that lead out of the install directory, absolute and ".."
// names, owners other than root.

#include <cstddef>
#include <string>

#include "checking/archive_scan.h"
#include "checking/report.h"

namespace installer::checking {

class MemberSafety {
 public:
  MemberSafety(const std::string& archive, Report& report) : archive_(archive), report_(report) {}
  // Warns about `member`, except for its owner, which is tallied. The
  // target of a link is judged here by its text alone, unless
  // `target_judged_with_product` says that it is judged against the whole
  // product (ProductLinks), as the target of a member loading extracts is.
  void Check(const Member& member, bool target_judged_with_product = false);
  // One warning for all members not owned by root, when there were any.
  void Finish();

 private:
  std::string archive_;
  Report& report_;
  std::size_t foreign_owners_ = 0;
  std::string first_foreign_;  // "NAME (UID:GID)"
};

// Whether `target`, a symbolic link's target in the directory of `name`
// (both relative to the install directory), leads out of that directory.
bool LeavesInstallDirectory(const std::string& name, const std::string& target);

}  // namespace installer::checking
