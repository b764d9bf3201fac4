#include "medium/link_target.h"

#include <vector>

#include "system/path_components.h"

namespace installer {

namespace {

// Walks `components` onto `path`; false when a ".." climbs above its start.
bool WalkOnto(std::vector<std::string_view>& path,
              const std::vector<std::string_view>& components) {
  for (std::string_view component : components) {
    if (component != "..") {
      path.push_back(component);
    } else if (path.empty()) {
      return false;
    } else {
      path.pop_back();
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> LinkTargetPath(std::string_view name, std::string_view target) {
  if (target.empty() || target.front() == '/') return std::nullopt;
  // The link's own directory: its name without the last component.
  std::vector<std::string_view> directory = PathComponents(name);
  if (!directory.empty() && !name.ends_with('/')) directory.pop_back();
  std::vector<std::string_view> path;
  if (!WalkOnto(path, directory) || !WalkOnto(path, PathComponents(target))) return std::nullopt;
  std::string joined;
  for (std::string_view component : path) {
    if (!joined.empty()) joined += '/';
    joined += component;
  }
  return joined;
}

void ProductPaths::Add(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  while (!path.empty() && paths_.emplace(path).second) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) break;
    path = path.substr(0, slash);
  }
}

}  // namespace installer
