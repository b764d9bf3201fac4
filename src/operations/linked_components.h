#pragma once
// Whether extracting the chosen members of a volume run into the current
// directory (the install directory) would write through a symbolic link.

#include <optional>
#include <string>
#include <vector>

#include "medium/tar_parser.h"
#include "operations/member_choice.h"

namespace installer {

struct LinkedName {
  std::string name;  // the member's path
  std::string link;  // the symbolic link it would be written through
};

// The first chosen member that would be written through a symbolic link:
// one of its directories (or of a hard link's target) is a symbolic link in
// the current directory, or is made one by an earlier member of the run; or
// the member is a directory and its own path is such a link. nullopt when
// none is. A path that does not exist yet is made by the extractor as a
// directory; a file's own path may be a link (the extractor replaces it).
std::optional<LinkedName> FirstMemberThroughLink(const std::vector<TarMember>& members,
                                                 const MemberChoice& choice);

}  // namespace installer
