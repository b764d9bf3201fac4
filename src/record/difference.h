#pragma once
// Ways an installed path differs from what was expected of it (a medium's
// member, or the record of a load), as bits, and their words.

#include <string_view>
#include <vector>

namespace installer {

enum Difference : unsigned {
  kKindDiffers = 1U << 0,        // file, directory, link, ... differ
  kContentDiffers = 1U << 1,     // a regular file's bytes
  kModeDiffers = 1U << 2,        // permission bits (not of links)
  kLinkTargetDiffers = 1U << 3,  // a symbolic link's target, a hard link's file
  kSizeDiffers = 1U << 4,        // a regular file's size
  kUnreadable = 1U << 5,         // the path or its contents could not be examined
  kOwnerDiffers = 1U << 6,       // the owning user (compared when run as root)
  kGroupDiffers = 1U << 7,       // the owning group (compared when run as root)
  kTimeDiffers = 1U << 8,        // the modification time
};

// The words of `differs`, in a fixed order: "kind", "content", "mode",
// "owner", "group", "modification time", "link target", "size",
// "unreadable".
std::vector<std::string_view> DifferenceWords(unsigned differs);

}  // namespace installer
