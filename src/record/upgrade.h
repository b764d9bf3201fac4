#pragma once
// What an upgrade removes: a package that the record holds, loaded from a
// medium of another identity, leaves behind none of the paths its old
// release had and the new one dropped, unless the administrator changed
// them or another package still records them.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "record/path_entry.h"
#include "record/record.h"

namespace installer {

struct UpgradePlan {
  struct Kept {
    std::string path;
    unsigned differs;  // Difference bits: why it is kept
  };
  // Unchanged paths that are no directories, deepest first: removed.
  std::vector<std::string> remove;
  // Unchanged directories, deepest first: removed only when empty after
  // the removals before them (rmdir, never judged by their times).
  std::vector<std::string> remove_if_empty;
  // Paths changed since they were recorded (kind, content, mode or link
  // target, or that cannot be examined): kept, and named on the error
  // stream.
  std::vector<Kept> kept_changed;
};

// What the path holds now, as GatherEntry gives it.
using LookUpPath = std::function<EntryLookup(const std::string& path)>;

// The removals of a load of the packages `loaded` from the medium of
// identity `medium`, which places the paths `brought` (every path the load
// places, as NormalPath gives them, not only the table of contents'
// entries) into a directory whose record, read whole and sound, is `old`.
// A package of `loaded` that `old` records from another medium is
// upgraded: each path its record holds is a candidate unless the load
// brings it or a path below it, or a recorded package that this load does
// not load records it too. A candidate that `look_up` finds absent needs
// nothing; one unchanged in kind, content, mode and link target is
// removed; any other is kept.
UpgradePlan PlanUpgrade(const Record& old, const std::string& medium,
                        const std::vector<PackageKey>& loaded, const std::set<std::string>& brought,
                        const LookUpPath& look_up);

}  // namespace installer
