#pragma once
// Writing a medium against writing one archive of the same tree with tar.

#include <filesystem>

namespace bench {

// mkmedium writing a medium of two volumes of unequal size from a product
// tree of about `files` files, gzip-compressed against `tar czf` of the
// same tree, and plain against `tar cf`, in alternating pairs.
void BuildingMedia(const std::filesystem::path& root, int files);

}  // namespace bench
