#include "medium/archive_naming.h"

#include <unistd.h>

#include "medium/medium_names.h"
#include "system/file_access.h"

namespace installer {

ArchiveNaming DetectArchiveNaming(const std::string& distribution_directory,
                                  int name_variant_index) {
  ArchiveNaming naming;
  naming.name_variant_index = name_variant_index;
  const std::string_view version = kVersionFileEndings.at(name_variant_index);
  for (const bool versioned : {false, true}) {
    if (versioned && version.empty()) break;
    for (std::size_t i = 0; i < kCompressedProbes.size(); ++i) {
      const std::string probe = distribution_directory + "/" + std::string(kCompressedProbes[i]) +
                                std::string(versioned ? version : "");
      // Never opens a FIFO or a device, which could block.
      if (const int fd = OpenForReading(probe); fd >= 0) {
        close(fd);
        naming.probe_index = static_cast<int>(i);
        naming.versioned = versioned;
        return naming;
      }
    }
  }
  return naming;
}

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
