#pragma once
// Loading against the least the extractor does for the same result: each
// archive read once and extracted whole by /bin/tar.

#include <filesystem>

namespace bench {

// One volume of `members` files in ten packages, loaded whole and half,
// plain and gzip-compressed, each against its whole-archive floor.
void LoadingAgainstWholeArchive(const std::filesystem::path& root, int members);
// One volume of `members` files loaded whole, plain, against its floor.
void LongVolumeRun(const std::filesystem::path& root, int members);
// `files` files of 2 KB in 20 volume runs alternating between two archives,
// plain and gzip-compressed, against one extraction of each archive.
void AlternatingVolumes(const std::filesystem::path& root, int files);
// One volume of `members` files loaded over the tree a load of it made,
// every member replaced, against /bin/tar extracting it over the same tree.
void Reinstall(const std::filesystem::path& root, int members);

}  // namespace bench
