#pragma once
// Distribution discovery: finds the product directories (directories that
// hold a table of contents) below the mount point and lets the user choose
// one by its number.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

class Console;

// What one scan leaves for the next: the name variant index under which the
// last product directory was recorded. A scan that records nothing leaves it
// as it stands.
struct DiscoveryMemory {
  int last_name_variant_index = 0;
};

// How a scan ended.
enum class DiscoveryOutcome {
  kChosen,        // the user chose a product directory
  kSteppedBack,   // the user stepped back
  kNothingFound,  // no product directory below the mount point
  kScanFailed,    // a directory could not be opened (reported)
};

struct DiscoveryResult {
  DiscoveryOutcome outcome = DiscoveryOutcome::kNothingFound;
  // The chosen directory's path, starting with the mount point (kChosen).
  std::string directory;
  // The index of the chosen directory's table of contents; otherwise the
  // one the memory holds after the scan.
  int name_variant_index = 0;
};

// A directory that holds a table of contents.
struct ProductDirectory {
  std::string path;  // as the walk built it, starting with the mount point
  int name_variant_index;
};

struct ProductWalk {
  bool failed = false;  // a directory could not be opened: the walk stopped there
  std::vector<ProductDirectory> products;  // in the order the walk met them
};

// The walk of ScanCD, without the question: the product directories below
// `mount_directory` (itself included). `memory` is left as ScanCD leaves it.
ProductWalk FindProductDirectories(const std::array<std::string_view, 6>& toc_names,
                                   const std::string& mount_directory, DiscoveryMemory& memory);

// Walks `mount_directory` depth first (symbolic links followed, each
// directory once however many links lead to it, kernel file systems such as
// proc and sysfs not walked), lists the product directories found and asks
// for the product number. A confirmed quit ends the run (exite(0)).
DiscoveryResult ScanCD(Console& console, int mode, const std::array<std::string_view, 6>& toc_names,
                       const std::string& mount_directory, DiscoveryMemory& memory);

}  // namespace installer
