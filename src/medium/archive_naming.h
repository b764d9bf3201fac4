#pragma once
// How the archives of a medium are named: plain or compressed, and under
// which of the name conventions; the file name of each volume's archive.

#include <string>

namespace installer {

// How the archives of one medium are named and read.
struct ArchiveNaming {
  // Position in kCompressedProbes of the probe name that opened, or -1 when
  // the archives are plain.
  int probe_index = -1;
  // Which suffix of kArchiveSuffixes plain archives carry (0 to 5).
  int name_variant_index = 0;
  // Whether the compressed archives carry the version ending of the name
  // variant (kVersionEndings) after the probe name's ending.
  bool versioned = false;
};

// Probes `distribution_directory` once for a compressed archive of volume
// 02 under the three probe names, in order; the first that opens for
// reading decides for every volume. When none opens and the table of
// contents' name ends in ";1" or "-1", the three names with that ending are
// probed next, in the same order.
ArchiveNaming DetectArchiveNaming(const std::string& distribution_directory,
                                  int name_variant_index);

// The name, in the distribution directory, of the archive of `volume`
// under `naming`: the file an extraction command reads (02.tar;1 where
// the command writes 02.tar\;1; 02tar.z on a compressed medium).
std::string ArchiveFileName(const ArchiveNaming& naming, const std::string& volume);

}  // namespace installer
