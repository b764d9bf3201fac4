/*
 * Models the installed product from the archive members and the links, follows each link to its
 * end, and warns of those whose end the product does not hold.
 */
#include "authoring/link_warnings.h"

#include "medium/link_target.h"

namespace installer::authoring {

void WarnOfLinksOutOfTheProduct(const TableOfContents& toc, std::ostream& err) {
  if (toc.links.empty()) return;
  ProductPaths product;
  for (const ArchiveVolume& volume : toc.volumes)
    for (const std::string& member : volume.members) product.Add(member);
  // All links go in before the first is followed, since a target may lead through a link listed
  // later.
  for (const StagedLink& link : toc.links) product.AddLink(link.path, link.target);
  for (const StagedLink& link : toc.links) {
    const LinkEnd end = product.Follow(link.path, link.target);
    if (end.place == LinkEnd::Place::kHeld) continue;
    err << "mkmedium: warning: '" << link.path << "' is a symbolic link to '" << link.target
        << "', which " << WhereTheLinkEnds(end.place) << '\n';
  }
}

}  // namespace installer::authoring
