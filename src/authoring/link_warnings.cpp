#include "authoring/link_warnings.h"

#include "medium/link_target.h"

namespace installer::authoring {

void WarnOfLinksOutOfTheProduct(const TableOfContents& toc, std::ostream& err) {
  if (toc.links.empty()) return;
  ProductPaths product;
  for (const ArchiveVolume& volume : toc.volumes)
    for (const std::string& member : volume.members) product.Add(member);
  for (const StagedLink& link : toc.links) {
    const auto path = LinkTargetPath(link.path, link.target);
    if (path && product.Holds(*path)) continue;
    err << "mkmedium: warning: '" << link.path << "' is a symbolic link to '" << link.target
        << (path ? "', which the medium does not hold: verification reports it missing\n"
                 : "', which leads out of the install directory\n");
  }
}

}  // namespace installer::authoring
