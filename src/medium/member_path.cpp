#include "medium/member_path.h"

namespace installer {

std::optional<std::string> InstallPath(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::nullopt;
  std::string path;
  path.reserve(name.size());
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    const std::string_view component = name.substr(0, slash);
    name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
    if (component.empty() || component == ".") continue;
    if (component == "..") return std::nullopt;
    if (!path.empty()) path += '/';
    path += component;
  }
  return path;
}

}  // namespace installer
