/*
 * Gathers the paths and symbolic links of extracted members as they arrive and follows the links
 * only in Finish, because a link may name a member added after it.
 */
#include "checking/product_links.h"

#include <sys/stat.h>

namespace installer::checking {

void ProductLinks::Add(const Member& member, const std::string& archive) {
  if (member.type != S_IFLNK) {
    paths_.Add(member.name);
    return;
  }
  paths_.AddLink(member.name, member.symlink);
  links_.push_back({archive + ": member " + member.name, member.name, member.symlink});
}

void ProductLinks::Finish(Report& report) {
  for (const Link& link : links_) {
    const LinkEnd end = paths_.Follow(link.name, link.target);
    if (end.place != LinkEnd::Place::kHeld)
      report.Warning(link.place, "a symbolic link to " + link.target + ", which " +
                                     std::string(WhereTheLinkEnds(end.place)));
  }
  // Emptied so that a second call repeats no warning; the paths stay.
  links_.clear();
}

}  // namespace installer::checking
