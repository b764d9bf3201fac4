#include "operations/archive_file_name.h"

#include "distribution/medium_names.h"

namespace installer {

std::string ArchiveFileName(const ArchiveNaming& naming, const std::string& volume) {
  // A compressed archive is named by the volume and the probe name's ending
  // (the probe name without its "02"), and the version ending when the
  // probe found it with one.
  if (naming.probe_index < 0)
    return volume + std::string(kArchiveFileSuffixes.at(naming.name_variant_index));
  std::string name = volume + std::string(kCompressedProbes.at(naming.probe_index).substr(2));
  if (naming.versioned) name += kVersionFileEndings.at(naming.name_variant_index);
  return name;
}

}  // namespace installer
