#pragma once
// Whether extracting a member name into the current directory would write
// through a symbolic link that stands there as one of its directories.

#include <optional>
#include <string>
#include <vector>

namespace installer {

struct LinkedName {
  std::string name;  // the member name
  std::string link;  // its directory component that is a symbolic link
};

// The first of `names` (relative to the current directory) whose directory
// components, taken in turn from the first, include a symbolic link in the
// current directory; nullopt when none does. Only what stands on disk now
// counts: a component that does not exist yet is made by the extractor as
// a directory. The final component is not looked at unless the name ends
// in '/'.
std::optional<LinkedName> FirstNameThroughLink(const std::vector<std::string>& names);

}  // namespace installer
