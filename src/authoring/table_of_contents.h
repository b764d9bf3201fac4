#pragma once
// The table of contents of a manifest, with the sizes and kinds taken from
// the staging tree, and the member list of each archive volume.

#include <string>
#include <vector>

#include "authoring/exclusions.h"
#include "authoring/manifest.h"

namespace installer::authoring {

struct ArchiveVolume {
  std::string name;                  // the two characters
  std::vector<std::string> members;  // in table-of-contents order, each once
};

// A symbolic link of the staging tree that goes into an archive as a link.
struct StagedLink {
  std::string path;
  std::string target;
};

struct TableOfContents {
  std::string text;                    // every line, in the exact columns
  std::vector<ArchiveVolume> volumes;  // in the order of first use
  std::vector<StagedLink> links;       // every link member, in the order of the members
  // What exclude lines left out of "DIR/..." paths, line by line in
  // manifest order, each in the order of the tree.
  std::vector<LeftOut> left_out;
};

// Lays out the table of contents of `manifest`: a directory of the staging
// tree becomes a 'D' entry of size 0, anything else an 'F' entry of its
// own size (a symbolic link is not followed, since the archive holds the
// link). A path "DIR/..." gives one entry line for each path below DIR,
// in the order of StagedBelow, but for what its exclude lines and those
// before the first module leave out (kept in `left_out`). Adjacent lines of one package give one
// run of entry lines, the first flagged 'O' (or 'R'), the rest '*', in the order of PackageOrder.
// Nothing outside `staging_dir` is read: a path whose directories lead out of it through a link is
// refused. Throws FaultsError of the manifest's own faults and of every line naming a path that
// leads out, is missing from `staging_dir`, too large for the size field, no file, directory or
// link, or of an expansion that yields nothing; every path an expansion yields that the table of
// contents cannot hold, or that is no file, directory or link, is named by a fault of its own.
TableOfContents MakeTableOfContents(const Manifest& manifest, const std::string& manifest_file,
                                    const std::string& staging_dir);

}  // namespace installer::authoring
