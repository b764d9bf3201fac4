#pragma once
// Where a symbolic link of an installed product leads: by the link's text
// alone, or as the system follows it once the product is installed,
// through the product's own links on the way; and whether the product
// itself holds what it names.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace installer {

// The path, relative to the install directory, that the symbolic link
// `name` (relative to the install directory) names with `target`, taken
// from the text: "" for the install directory itself. nullopt when the
// target is empty or absolute, or a ".." climbs above the install
// directory on the way.
std::optional<std::string> LinkTargetPath(std::string_view name, std::string_view target);

// Where a link ends up once every link on its way has been followed.
struct LinkEnd {
  enum class Place {
    kHeld,     // a path the product installs
    kMissing,  // inside the install directory, but nothing the product installs
    kOutside,  // out of the install directory (an absolute target, a ".." above it)
    kLoop,     // more links on the way than the system follows
  };
  Place place = Place::kHeld;
  std::string path;  // kHeld: the path reached, relative to the install directory
};

// What a warning says of a link that ends at `place`, after "which ":
// "leads out of the install directory", ...; empty for kHeld.
std::string_view WhereTheLinkEnds(LinkEnd::Place place);

// The paths a product installs: each path added and the directories above
// it (which extraction makes), and the install directory itself (""); and
// its symbolic links, by which a link's target is resolved.
class ProductPaths {
 public:
  // Adds `path` (relative, trailing '/' ignored) and every directory above
  // it.
  void Add(std::string_view path);
  // Adds `path` as a symbolic link to `target`; a later link of the same
  // path replaces an earlier one, as extraction does.
  void AddLink(std::string_view path, std::string_view target);
  bool Holds(const std::string& path) const { return path.empty() || paths_.count(path) != 0; }

  // Where the link `name` with `target` leads once the product is
  // installed: the target is walked component by component from the
  // link's directory (taken as it stands), each of the product's links met
  // on the way followed as the system follows it, the last one included,
  // and ".." taken from where the walk stands, so
  // "doc/cpp/x -> ../gcc/x" with "doc/gcc -> gcc-base" ends at
  // "doc/gcc-base/x". A component the product does not install ends the
  // walk as kMissing, whatever follows it.
  LinkEnd Follow(std::string_view name, std::string_view target) const;

 private:
  std::unordered_set<std::string> paths_;
  std::unordered_map<std::string, std::string> links_;
};

}  // namespace installer
