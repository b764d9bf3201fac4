/*
 * Checks and normalises member names purely as text. InstallPath rebuilds a name from its
 * components, and IsInstallPath accepts just those names that such a rebuild would leave
 * unchanged.
 */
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
    // Refused even where it would stay inside, as in a/../b.
    if (component == "..") return std::nullopt;
    if (!path.empty()) path += '/';
    path += component;
  }
  return path;
}

bool IsInstallPath(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    start = end + 1;
  }
  return true;
}

// Expects a path in InstallPath's form: with "./" in front, the first component would be "." and
// match neither name.
bool IsInstallersOwnName(std::string_view path) {
  const std::string_view top = path.substr(0, path.find('/'));
  return top == kInstallerDirectoryName || top.starts_with(kStagingPrefix);
}

}  // namespace installer
