/*
 * Splits a path at its slashes into views of the caller's characters, which must outlive the
 * result.
 */
#include "system/path_components.h"

namespace installer {

std::vector<std::string_view> PathComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view component = path.substr(start, slash - start);
    if (!component.empty() && component != ".") components.push_back(component);
    // Without a further slash this passes the size, which ends the loop.
    start = slash + 1;
  }
  return components;
}

}  // namespace installer
