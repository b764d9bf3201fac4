#pragma once
// The order of one package's entry lines in the table of contents: removal
// deletes them in this order, and deletes a directory with everything
// below it, so a directory comes after the package's paths below it.

#include <cstddef>
#include <string>
#include <vector>

namespace installer::authoring {

// The order in which to write the entries whose paths are `paths` (each
// with whether it is a directory in `directories`): as given, except that
// a directory with paths below it later in the list moves to just after
// the last of them (a deeper directory before the one above it). Returns
// positions into `paths`.
std::vector<std::size_t> PackageOrder(const std::vector<std::string>& paths,
                                      const std::vector<bool>& directories);

}  // namespace installer::authoring
