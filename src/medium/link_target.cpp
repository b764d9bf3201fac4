#include "medium/link_target.h"

#include <vector>

namespace installer {

namespace {

// Walks the components of `text` onto `path`; false when a ".." climbs
// above its start. With `last_is_name`, the last component is left out.
bool WalkOnto(std::vector<std::string_view>& path, std::string_view text, bool last_is_name) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view component = text.substr(start, slash - start);
    start = slash + 1;
    if (last_is_name && slash == text.size()) break;
    if (component.empty() || component == ".") continue;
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
  std::vector<std::string_view> path;
  if (!WalkOnto(path, name, true) || !WalkOnto(path, target, false)) return std::nullopt;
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
