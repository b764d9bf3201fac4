#include "operations/linked_components.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

namespace installer {

std::optional<LinkedName> FirstNameThroughLink(const std::vector<std::string>& names) {
  // Directory prefixes already looked at and found to be no link: a real
  // directory, something else, or nothing yet. Names of one run share most
  // of their directories, so each is looked at once.
  std::unordered_set<std::string> safe;
  for (const std::string& name : names) {
    // The extractor takes a leading '/' away and writes below the current
    // directory.
    const std::string relative = name.substr(std::min(name.find_first_not_of('/'), name.size()));
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
      const std::string prefix = relative.substr(0, slash);
      if (safe.count(prefix) != 0) continue;
      // The prefixes before this one are no links, so lstat reaches this
      // one through real directories only.
      struct stat info;
      if (lstat(prefix.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return LinkedName{name, prefix};
      safe.insert(prefix);
    }
  }
  return std::nullopt;
}

}  // namespace installer
