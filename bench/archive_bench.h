#pragma once
// Loading against /bin/tar extracting the whole archive: a package taken
// whole, half the packages, the same gzip-compressed, and a very long run.

#include <filesystem>

namespace bench {

// One volume of `members` files in ten packages, loaded whole and half,
// plain and gzip-compressed, each against its whole-archive floor.
void LoadingAgainstWholeArchive(const std::filesystem::path& root, int members);
// One volume of `members` files loaded whole, plain, against its floor.
void LongVolumeRun(const std::filesystem::path& root, int members);

}  // namespace bench
