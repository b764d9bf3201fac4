#pragma once
// What the installed tree holds at one path of the medium: there or not
// (by the path's own status: a symbolic link counts whatever it points
// to), and in which ways it differs from the medium's member.

#include <string>
#include <string_view>
#include <vector>

namespace installer::checking {

// Ways an installed path differs from the member, as bits.
enum Difference : unsigned {
  kKindDiffers = 1U << 0,        // file, directory, link, ... differ
  kContentDiffers = 1U << 1,     // a regular file's bytes
  kModeDiffers = 1U << 2,        // permission bits (not of links)
  kLinkTargetDiffers = 1U << 3,  // a symbolic link's target, a hard link's file
  kSizeDiffers = 1U << 4,        // a regular file's size
  kUnreadable = 1U << 5,         // the path or its contents could not be examined
  kOwnerDiffers = 1U << 6,       // the owner (compared when run as root)
  kGroupDiffers = 1U << 7,       // the group (compared when run as root)
  kTimeDiffers = 1U << 8,        // the modification time, to the second (not of directories)
};

struct PathFinding {
  bool present = false;
  unsigned differs = 0;  // Difference bits; 0: as the medium has it
  std::string why;       // the first difference in words, for findings
};

// The words of `differs`, in a fixed order: "kind", "content", "mode",
// "owner", "group", "modification time", "link target", "size",
// "unreadable".
std::vector<std::string_view> DifferenceWords(unsigned differs);

}  // namespace installer::checking
