/*
 * Checks PlanUpgrade against small hand-built records: which recorded paths it plans to remove, to
 * remove if empty, to keep because they changed, or to leave out of the plan. Entry and Package
 * build the record of what was loaded before, and a lookup lambda stands in for the installation
 * tree, so the tests create no files of their own. OutcomeOf turns the three lists of a plan into
 * one outcome for a path, which lets a table row state it. The first test varies the state of
 * single paths, the second the conditions under which a package counts as upgraded, the third a
 * path that two packages share.
 */
#include "record/upgrade.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "record/difference.h"

namespace installer {
namespace {

// Two media told apart by their text alone: Editor is recorded from kOld, and kNew is the medium
// being loaded. They have to differ, since a package recorded from the loading medium gives
// nothing to remove.
const std::string kOld(64, '1');
const std::string kNew(64, '2');

// Gives equal results for equal arguments, so an entry built a second time for the tree matches
// the recorded one and counts as unchanged. Fields not set here, such as the owner, keep the
// defaults of PathEntry.
PathEntry Entry(std::string path, PathKind kind) {
  PathEntry entry;
  entry.path = std::move(path);
  entry.kind = kind;
  entry.mode = kind == PathKind::kDirectory ? 0755 : 0644;
  if (kind == PathKind::kFile) entry.sha256 = std::string(64, 'c');
  if (kind == PathKind::kLink) {
    entry.link_target = "edit";
    // The length of "edit". The tools/retarget row swaps in "view", also four characters, so the
    // target is all that differs and kLinkTargetDiffers comes back alone.
    entry.size = 4;
    entry.mode = 0777;
  }
  entry.mtime_seconds = 1000;
  return entry;
}

RecordedPackage Package(std::string module, std::string package, const std::string& medium,
                        std::vector<PathEntry> paths) {
  RecordedPackage recorded;
  recorded.key = {std::move(module), std::move(package)};
  recorded.product = "Product";
  recorded.medium = medium;
  recorded.paths = std::move(paths);
  return recorded;
}

// kLeftAlone means that none of the three lists holds the path; each other value names the list
// that does.
enum class Outcome { kRemoved, kRemovedIfEmpty, kKept, kLeftAlone };

// Where `path` stands in `plan`, and the differences a kept path gives.
Outcome OutcomeOf(const UpgradePlan& plan, const std::string& path, unsigned& differs) {
  for (const std::string& each : plan.remove)
    if (each == path) return Outcome::kRemoved;
  for (const std::string& each : plan.remove_if_empty)
    if (each == path) return Outcome::kRemovedIfEmpty;
  for (const UpgradePlan::Kept& kept : plan.kept_changed)
    if (kept.path == path) {
      // Written for a kept path alone, so the caller has to set it to 0 beforehand.
      differs = kept.differs;
      return Outcome::kKept;
    }
  return Outcome::kLeftAlone;
}

// The old release of "Editor" held these paths; the new one brings
// tools/edit and tools/x/y. Each row says what the tree holds now and
// what the upgrade does with the path.
TEST(PlanUpgradeTest, RemovesWhatTheNewReleaseDroppedUnlessChangedOrStillRecorded) {
  // One path recorded for Editor. `now` changes a copy of the recorded entry, so a row spells out
  // just what became different. `differs` is compared as a whole: a flag beyond the expected one
  // fails the row too.
  struct Row {
    PathEntry recorded;
    std::function<void(EntryLookup&)> now;  // from the recorded entry; nullptr: absent
    Outcome outcome;
    unsigned differs = 0;
  };
  // Present and as recorded. This has to be a callable that does nothing, since nullptr would take
  // the path out of the tree.
  const auto same = [](EntryLookup&) {};
  const std::vector<Row> rows = {
      {Entry("tools", PathKind::kDirectory), same, Outcome::kLeftAlone},  // holds what is brought
      {Entry("tools/edit", PathKind::kFile), same, Outcome::kLeftAlone},  // brought again
      {Entry("tools/old", PathKind::kFile), same, Outcome::kRemoved},
      {Entry("tools/oldlink", PathKind::kLink), same, Outcome::kRemoved},
      {Entry("tools/olddir", PathKind::kDirectory), same, Outcome::kRemovedIfEmpty},
      {Entry("tools/olddir/deeper", PathKind::kDirectory), same, Outcome::kRemovedIfEmpty},
      {Entry("tools/olddir/f", PathKind::kFile), same, Outcome::kRemoved},
      {Entry("tools/fifo", PathKind::kFifo), same, Outcome::kRemoved},
      // Owner, group and times are not what an administrator changes a
      // file for: still removed.
      {Entry("tools/touched", PathKind::kFile),
       [](EntryLookup& now) {
         now.entry.mtime_seconds = 2000;
         now.entry.uid = 7;
         now.entry.gid = 8;
       },
       Outcome::kRemoved},
      {Entry("tools/dirtime", PathKind::kDirectory),
       [](EntryLookup& now) { now.entry.mtime_seconds = 5; }, Outcome::kRemovedIfEmpty},
      {Entry("tools/changed", PathKind::kFile),
       [](EntryLookup& now) {
         now.entry.sha256 = std::string(64, 'd');
         now.entry.size = 9;
       },
       Outcome::kKept, kContentDiffers},
      {Entry("tools/chmod", PathKind::kFile), [](EntryLookup& now) { now.entry.mode = 0600; },
       Outcome::kKept, kModeDiffers},
      {Entry("tools/chmoddir", PathKind::kDirectory),
       [](EntryLookup& now) { now.entry.mode = 0700; }, Outcome::kKept, kModeDiffers},
      {Entry("tools/retarget", PathKind::kLink),
       [](EntryLookup& now) { now.entry.link_target = "view"; }, Outcome::kKept,
       kLinkTargetDiffers},
      {Entry("tools/nowdir", PathKind::kFile),
       [](EntryLookup& now) { now.entry.kind = PathKind::kDirectory; }, Outcome::kKept,
       kKindDiffers},
      {Entry("tools/locked", PathKind::kFile),
       [](EntryLookup& now) {
         now.status = EntryLookup::Status::kUnreadable;
         now.error = EACCES;
       },
       Outcome::kKept, kUnreadable},
      {Entry("tools/gone", PathKind::kFile), nullptr, Outcome::kLeftAlone},
      {Entry("tools/shared", PathKind::kFile), same, Outcome::kLeftAlone},  // Viewer records it
      {Entry("tools/x", PathKind::kDirectory), same, Outcome::kLeftAlone},  // tools/x/y brought
  };
  Record old;
  std::vector<PathEntry> editor;
  std::map<std::string, EntryLookup> tree;
  for (const Row& row : rows) {
    editor.push_back(row.recorded);
    // With no entry in the tree, the lookup below answers for this path with a default
    // EntryLookup.
    if (!row.now) continue;
    EntryLookup now;
    now.status = EntryLookup::Status::kPresent;
    now.entry = row.recorded;
    row.now(now);
    tree[row.recorded.path] = now;
  }
  // Viewer comes from the same old medium but is not among the loaded packages, so its record
  // outlives the upgrade and keeps tools/shared out of the plan, although Editor's copy is
  // unchanged.
  old.packages = {Package("Base", "Editor", kOld, editor),
                  Package("Base", "Viewer", kOld, {Entry("tools/shared", PathKind::kFile)})};
  std::vector<std::string> looked_up;
  // The directories tools and tools/x are not in the list of brought paths: that they are still
  // needed has to follow from tools/edit and tools/x/y.
  const UpgradePlan plan = PlanUpgrade(old, kNew, {{"Base", "Editor"}}, {"tools/edit", "tools/x/y"},
                                       [&](const std::string& path) {
                                         looked_up.push_back(path);
                                         const auto found = tree.find(path);
                                         return found == tree.end() ? EntryLookup{} : found->second;
                                       });
  for (const Row& row : rows) {
    unsigned differs = 0;
    EXPECT_EQ(OutcomeOf(plan, row.recorded.path, differs), row.outcome) << row.recorded.path;
    EXPECT_EQ(differs, row.differs) << row.recorded.path;
  }
  // Deepest first, so that a directory is tried after what was in it.
  EXPECT_EQ(plan.remove_if_empty,
            (std::vector<std::string>{"tools/olddir/deeper", "tools/dirtime", "tools/olddir"}));
  // The one removed path with two slashes, so it comes first although the rows of tools/old and
  // tools/oldlink stand before it.
  EXPECT_EQ(plan.remove.front(), "tools/olddir/f");
  // What the load brings or another package records is never looked at.
  for (const char* path : {"tools/edit", "tools/shared", "tools/x"})
    EXPECT_EQ(std::count(looked_up.begin(), looked_up.end(), path), 0) << path;
}

TEST(PlanUpgradeTest, NothingIsRemovedWithoutAnUpgradeOfThatPackage) {
  const Record old = {{Package("Base", "Editor", kOld, {Entry("tools/old", PathKind::kFile)}),
                       Package("Data", "Maps", kNew, {Entry("data/old", PathKind::kFile)})}};
  // Reports whatever path is asked for as present and equal to its recorded entry, so a package
  // wrongly taken for upgraded would show up in plan.remove.
  const auto present = [&](const std::string& path) {
    EntryLookup now;
    now.status = EntryLookup::Status::kPresent;
    now.entry = Entry(path, PathKind::kFile);
    return now;
  };
  struct Case {
    const char* name;
    std::string medium;
    std::vector<PackageKey> loaded;
    std::vector<std::string> removed;
  };
  // To be upgraded, a package must match a loaded key in both module and package title, and its
  // recorded medium must differ from the load's. The first four cases each miss one of these; the
  // medium of '3's differs from both recorded ones, so the last case upgrades both packages.
  const std::vector<Case> cases = {
      {"the same medium again", kOld, {{"Base", "Editor"}}, {}},
      {"another package", kNew, {{"Base", "Viewer"}}, {}},
      {"a package from the load's own medium", kNew, {{"Data", "Maps"}}, {}},
      {"the module's title differs", kNew, {{"Base tools", "Editor"}}, {}},
      {"both upgraded",
       std::string(64, '3'),
       {{"Base", "Editor"}, {"Data", "Maps"}},
       {"data/old", "tools/old"}},
  };
  for (const Case& c : cases) {
    const UpgradePlan plan = PlanUpgrade(old, c.medium, c.loaded, {}, present);
    // The order counts too: data/old comes before tools/old although Editor is recorded first, so
    // paths of equal depth are sorted by name, not by package.
    EXPECT_EQ(plan.remove, c.removed) << c.name;
    EXPECT_TRUE(plan.remove_if_empty.empty() && plan.kept_changed.empty()) << c.name;
  }
}

// Two upgraded packages that both held a path the new releases dropped:
// neither keeps the other's path alive, and it is planned once.
TEST(PlanUpgradeTest, APathTwoUpgradedPackagesDroppedIsRemovedOnce) {
  const Record old = {{Package("Base", "Editor", kOld, {Entry("shared", PathKind::kFile)}),
                       Package("Base", "Viewer", kOld, {Entry("shared", PathKind::kFile)})}};
  // Both keys have to be loaded: with Viewer left out, its record would hold on to the path, as it
  // does for tools/shared in the first test.
  const UpgradePlan plan = PlanUpgrade(old, kNew, {{"Base", "Editor"}, {"Base", "Viewer"}}, {},
                                       [](const std::string& path) {
                                         EntryLookup now;
                                         now.status = EntryLookup::Status::kPresent;
                                         now.entry = Entry(path, PathKind::kFile);
                                         return now;
                                       });
  EXPECT_EQ(plan.remove, std::vector<std::string>{"shared"});
}

}  // namespace
}  // namespace installer
