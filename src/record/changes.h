#pragma once
// What changed at a recorded path since the record was written.

#include "record/difference.h"
#include "record/path_entry.h"
#include "record/record.h"

namespace installer {

// The Difference bits of `now` against `recorded`: kind; then, of the same
// kind, a file's content and size, the mode (not of a link, whose mode
// means nothing), owner, group, the time (not of a directory, whose time
// changes whenever an entry in it does) and a link's target.
unsigned ChangedSince(const PathEntry& recorded, const PathEntry& now);

// The differences that keep an upgrade from removing a path that the new
// release dropped: what the administrator changed, not when or whose.
inline constexpr unsigned kUpgradeKeeps =
    kKindDiffers | kContentDiffers | kModeDiffers | kLinkTargetDiffers | kUnreadable;

struct RecordedPathState {
  bool present = false;
  unsigned differs = 0;  // Difference bits; kUnreadable when it cannot be examined
};

// `recorded` against what its path holds now below the directory open as
// `root`.
RecordedPathState ExamineRecorded(int root, const PathEntry& recorded);

// As ExamineRecorded, with what the path holds now already looked up.
RecordedPathState CompareRecorded(const PathEntry& recorded, const EntryLookup& now);

}  // namespace installer
