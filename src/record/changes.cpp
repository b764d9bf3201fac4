/*
 * Compares a recorded entry with what its path holds now and gives the result as Difference bits.
 * ExamineRecorded looks the path up and hands the lookup to CompareRecorded, which settles absent
 * and unreadable paths itself and passes only entries that were read to ChangedSince.
 */
#include "record/changes.h"

namespace installer {

unsigned ChangedSince(const PathEntry& recorded, const PathEntry& now) {
  // A changed kind is returned alone, because the remaining fields are only compared between
  // entries of one kind.
  if (recorded.kind != now.kind) return kKindDiffers;
  unsigned differs = 0;
  if (recorded.kind == PathKind::kFile) {
    if (recorded.sha256 != now.sha256) differs |= kContentDiffers;
    if (recorded.size != now.size) differs |= kSizeDiffers;
  }
  if (recorded.kind != PathKind::kLink && recorded.mode != now.mode) differs |= kModeDiffers;
  if (recorded.uid != now.uid) differs |= kOwnerDiffers;
  if (recorded.gid != now.gid) differs |= kGroupDiffers;
  if (recorded.kind != PathKind::kDirectory &&
      (recorded.mtime_seconds != now.mtime_seconds ||
       recorded.mtime_nanoseconds != now.mtime_nanoseconds))
    differs |= kTimeDiffers;
  if (recorded.kind == PathKind::kLink && recorded.link_target != now.link_target)
    differs |= kLinkTargetDiffers;
  return differs;
}

RecordedPathState CompareRecorded(const PathEntry& recorded, const EntryLookup& now) {
  switch (now.status) {
    case EntryLookup::Status::kAbsent:
      // Absent means present is false with no bits set, so zero bits mean "unchanged" only
      // together with present.
      return {};
    case EntryLookup::Status::kUnreadable:
      return {true, kUnreadable};
    case EntryLookup::Status::kPresent:
      break;
  }
  return {true, ChangedSince(recorded, now.entry)};
}

RecordedPathState ExamineRecorded(int root, const PathEntry& recorded) {
  return CompareRecorded(recorded, GatherEntry(root, recorded.path));
}

}  // namespace installer
