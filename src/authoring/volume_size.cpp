/*
 * Compares the member count of each archive volume with a limit and only warns about the larger
 * ones.
 */
#include "authoring/volume_size.h"

namespace installer::authoring {

void WarnOfLargeVolumes(const TableOfContents& toc, std::ostream& err, std::size_t limit) {
  for (const ArchiveVolume& volume : toc.volumes) {
    // A count equal to the limit passes: at 50000, a volume is reported from 50001 members on.
    if (volume.members.size() <= limit) continue;
    err << "mkmedium: warning: archive volume " << volume.name << " holds " << volume.members.size()
        << " members; loading more than " << limit
        << " from one volume takes minutes (the extractor compares every member with every"
           " name), so spread them over more archive volumes\n";
  }
}

}  // namespace installer::authoring
