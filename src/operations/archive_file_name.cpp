#include "operations/archive_file_name.h"

#include "distribution/medium_names.h"

namespace installer {

std::string ArchiveFileName(const ArchiveNaming& naming, const std::string& volume) {
  // A compressed archive is named by the volume and the probe name's ending
  // (the probe name without its "02").
  const std::string_view ending = naming.probe_index >= 0
                                      ? kCompressedProbes.at(naming.probe_index).substr(2)
                                      : kArchiveFileSuffixes.at(naming.name_variant_index);
  return volume + std::string(ending);
}

}  // namespace installer
