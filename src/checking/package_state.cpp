/*
 * Sums up a package from its paths: each one raises the total and may also enter the absent list
 * or the different list, but not both. The state is worked out from these at each call.
 */
#include "checking/package_state.h"

namespace installer::checking {

std::string_view StateWord(PackageState state) {
  switch (state) {
    case PackageState::kInstalled:
      return "installed";
    case PackageState::kAbsent:
      return "absent";
    case PackageState::kPartial:
      return "partial";
    case PackageState::kDifferent:
      return "different";
  }
  return "different";
}

void PackagePaths::Add(const std::string& path, const PathFinding& found) {
  if (!found.present) {
    AddAbsent(path);
    return;
  }
  ++paths_;
  if (found.differs != 0) different_.push_back({path, found.differs});
}

void PackagePaths::AddAbsent(const std::string& path) {
  ++paths_;
  absent_.push_back(path);
}

PackageState PackagePaths::state() const {
  // The order matters: one difference outweighs any absent paths, and a package without paths (0
  // == 0) must be found absent before an empty absent list is read as installed.
  if (!different_.empty()) return PackageState::kDifferent;
  if (absent_.size() == paths_) return PackageState::kAbsent;
  return absent_.empty() ? PackageState::kInstalled : PackageState::kPartial;
}

}  // namespace installer::checking
