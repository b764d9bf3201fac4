#include "checking/product_links.h"

#include <sys/stat.h>

namespace installer::checking {

void ProductLinks::Add(const Member& member, const std::string& archive) {
  paths_.Add(member.name);
  if (member.type != S_IFLNK) return;
  if (auto path = LinkTargetPath(member.name, member.symlink))
    links_.push_back({archive + ": member " + member.name, member.symlink, std::move(*path)});
}

void ProductLinks::Finish(Report& report) {
  for (const Link& link : links_) {
    if (!paths_.Holds(link.path))
      report.Warning(link.place, "a symbolic link to " + link.target +
                                     ", which the medium does not hold: verification reports "
                                     "it missing");
  }
  links_.clear();
}

}  // namespace installer::checking
