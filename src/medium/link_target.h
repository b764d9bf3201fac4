#pragma once
// Where a symbolic link of an installed product leads, by the link's text
// alone, and whether the product itself holds what it names.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace installer {

// The path, relative to the install directory, that the symbolic link
// `name` (relative to the install directory) names with `target`, taken
// from the text: "" for the install directory itself. nullopt when the
// target is empty or absolute, or a ".." climbs above the install
// directory on the way.
std::optional<std::string> LinkTargetPath(std::string_view name, std::string_view target);

// The paths a product installs: each path added and the directories above
// it (which extraction makes), and the install directory itself ("").
class ProductPaths {
 public:
  // Adds `path` (relative, trailing '/' ignored) and every directory above
  // it.
  void Add(std::string_view path);
  bool Holds(const std::string& path) const { return path.empty() || paths_.count(path) != 0; }

 private:
  std::unordered_set<std::string> paths_;
};

}  // namespace installer
