#pragma once
// Writes a whole medium: the table of contents under the chosen name, one
// archive per volume, any further files and the checksum list of them all,
// all or nothing.

#include <ostream>
#include <string>
#include <vector>

#include "authoring/iso_image.h"
#include "authoring/manifest.h"
#include "system/command_runner.h"

namespace installer::authoring {

struct MediumOptions {
  // Index into kTocNames: the table of contents' name, which also fixes the
  // suffix of the plain archives.
  int name_variant = 0;
  // Index into kCompressedProbes for gzip-compressed archives, or -1 for
  // plain ones.
  int compressed_probe = -1;
  // Files copied onto the medium under their own names, such as message
  // translation files.
  std::vector<std::string> extra_files;
  // Where warnings about the medium go (none when null).
  std::ostream* warnings = nullptr;
  // The installer, copied onto the medium as "install" with mode 0755; none
  // when empty.
  std::string installer;
  // The image to write of the medium (none when null): written before
  // the medium is moved into place, and moved into place with it.
  const IsoPlan* iso = nullptr;
  // The key that signs the checksum list (none when empty), with gpg at
  // `gpg`: the signature lies beside the list, under the name of the same
  // variant (kSignatureNames), and in the image.
  std::string signing_key;
  std::string gpg;
};

// Writes the medium of `manifest` (read from `manifest_file`) with the
// files of `staging_dir` into `output_dir`. Throws AuthoringError, naming
// every manifest line where a fault lies (the manifest's own faults
// included) or the one fault outside the manifest; the output directory is
// then as it was. Refuses an `output_dir` inside the staging tree. Stops
// with Interrupted at a signal (interruption.h), the output directory and
// the image as they were. Warns of large volumes and of links out of the
// product.
// Returns the paths of the staging tree that the medium
// leaves out (UnnamedPaths), in the order of the tree.
std::vector<std::string> WriteMedium(const Manifest& manifest, const std::string& manifest_file,
                                     const std::string& staging_dir, const std::string& output_dir,
                                     const MediumOptions& options, CommandRunner& runner);

}  // namespace installer::authoring
