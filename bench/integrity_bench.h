#pragma once
// The benchmarks of the medium's checksum list and of checkmedium.

#include <filesystem>

namespace bench {

// Loading `files` files in 5 plain volumes with the checksum list on the
// medium against the same medium without it, side by side.
void LoadingWithChecksumList(const std::filesystem::path& root, int files);

// checkmedium --installed over that medium, loaded, against reading its
// archives once and the installed files once.
void CheckInstalledTree(const std::filesystem::path& root, int files);

}  // namespace bench
