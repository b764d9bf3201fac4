#pragma once
// The staging tree as the medium sees it: what lies below a directory, in
// a stable order, and what no manifest line names.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace installer::authoring {

// One file, link or directory of the staging tree, by its path relative to
// the staging directory.
struct StagedPath {
  std::string path;
  bool directory = false;
  // What it is when it is none of those: "a device node", "a FIFO" or "a
  // socket", which no medium carries.
  const char* special = nullptr;
  // Its status as the walk found it.
  mode_t mode = 0;
  std::uint64_t size = 0;
};

// Everything below `relative_dir` ("" for the whole tree) of `staging_dir`,
// without it: the names of each directory sorted bytewise, a directory
// after everything below it, so that removing the entries in this order
// never deletes a directory before its own files. Links are listed, never
// followed; device nodes, FIFOs and sockets are listed as `special`. Throws
// AuthoringError for a directory that cannot be read.
std::vector<StagedPath> StagedBelow(const std::string& staging_dir,
                                    const std::string& relative_dir);

// Why `staged`, a special file of `staging_dir`, is refused: a medium
// carries files, directories and links alone.
std::string SpecialFileFault(const std::string& staging_dir, const StagedPath& staged);

// The paths of `tree` that a medium naming `named` (sorted) leaves out: every
// file or link not named, and every empty directory not named.
std::vector<std::string> UnnamedPaths(const std::vector<StagedPath>& tree,
                                      const std::vector<std::string>& named);

}  // namespace installer::authoring
