/*
 * Plans what an upgrade takes away, without removing anything itself. It collects the paths that
 * packages outside the load still record, then the old paths of upgraded packages that are neither
 * among those nor brought again, and sorts each by how it compares with what is there now.
 */
#include "record/upgrade.h"

#include <algorithm>
#include <map>

#include "record/changes.h"

namespace installer {

namespace {

std::size_t Depth(const std::string& path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Deepest first, then in name order.
void DeepestFirst(std::vector<std::string>& paths) {
  std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    const std::size_t depth_a = Depth(a);
    const std::size_t depth_b = Depth(b);
    return depth_a != depth_b ? depth_a > depth_b : a < b;
  });
}

// Whether the load brings `path` itself or anything below it.
bool Brings(const std::set<std::string>& brought, const std::string& path) {
  if (brought.contains(path)) return true;
  // The slash keeps "lib" from matching "libexec/x". Names that begin with "lib/" sort together
  // from this bound on, so looking at the first is enough.
  const std::string below = path + '/';
  const auto next = brought.lower_bound(below);
  return next != brought.end() && next->starts_with(below);
}

}  // namespace

UpgradePlan PlanUpgrade(const Record& old, const std::string& medium,
                        const std::vector<PackageKey>& loaded, const std::set<std::string>& brought,
                        const LookUpPath& look_up) {
  const auto is_loaded = [&](const RecordedPackage& package) {
    return std::find(loaded.begin(), loaded.end(), package.key) != loaded.end();
  };
  std::set<std::string> still_recorded;
  for (const RecordedPackage& package : old.packages)
    if (!is_loaded(package))
      for (const PathEntry& entry : package.paths) still_recorded.insert(entry.path);
  // Each candidate once, with the entry that recorded it first.
  std::map<std::string, const PathEntry*> candidates;
  for (const RecordedPackage& package : old.packages) {
    // A package loaded again from the same medium is no upgrade and offers no candidates.
    if (!is_loaded(package) || package.medium == medium) continue;
    for (const PathEntry& entry : package.paths)
      if (!Brings(brought, entry.path) && !still_recorded.contains(entry.path))
        candidates.emplace(entry.path, &entry);
  }
  UpgradePlan plan;
  for (const auto& [path, entry] : candidates) {
    const RecordedPathState now = CompareRecorded(*entry, look_up(path));
    if (!now.present) continue;
    // Differences outside the mask do not keep a path.
    const unsigned differs = now.differs & kUpgradeKeeps;
    if (differs != 0)
      plan.kept_changed.push_back({path, differs});
    else if (entry->kind == PathKind::kDirectory)
      plan.remove_if_empty.push_back(path);
    else
      plan.remove.push_back(path);
  }
  // The map yields "a" before "a/b"; a directory can go only after what lies in it.
  DeepestFirst(plan.remove);
  DeepestFirst(plan.remove_if_empty);
  return plan;
}

}  // namespace installer
