#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "medium/toc_entry.h"
#include "medium/toc_warnings.h"
#include "system/path_components.h"

namespace installer {

namespace {

// An entry line of a package, as removal reads it.
struct Holder {
  std::size_t package = 0;  // index into the packages of the walk
  std::size_t line = 0;
  bool directory = false;  // removal deletes it with everything below it
  bool removed = false;    // removal deletes it: any line but a required one
};

// The path as removal resolves it from the install directory, its
// components joined by single '/'; nullopt for what removal never deletes
// (an absolute path, a ".." component, an empty path).
std::optional<std::string> RemovalPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::string joined;
  for (std::string_view component : PathComponents(path)) {
    if (component == "..") return std::nullopt;
    if (!joined.empty()) joined += '/';
    joined += component;
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

enum class Meeting { kSamePath, kBelowDirectory };

// Two packages meeting on one or more paths in one way.
struct Pair {
  std::size_t line = 0;   // where the first path was met
  std::string path;       // the first path met
  std::string directory;  // kBelowDirectory: the first package's directory above it
  std::size_t paths = 0;
  std::string last;  // the last path counted
};

std::string OtherPaths(const Pair& pair) {
  return pair.paths > 1 ? " and " + std::to_string(pair.paths - 1) + " other path(s)" : "";
}

}  // namespace

std::vector<TocWarning> SharedPaths(const PackageCatalogue& catalogue) {
  struct Named {
    const CatalogueModule* module;
    const CataloguePackage* package;
  };
  std::vector<Named> packages;
  std::unordered_map<std::string, std::vector<Holder>> by_path;
  std::vector<std::pair<std::string, Holder>> entries;  // in catalogue order
  for (const CatalogueModule& module : catalogue.modules) {
    for (const CataloguePackage& package : module.packages) {
      packages.push_back({&module, &package});
      for (std::size_t i = 0; i < package.lines.size(); ++i) {
        const std::string& line = package.lines[i];
        std::optional<std::string> path = RemovalPath(toc::Path(line));
        if (!path) continue;
        // Only the first line of a package keeps the flag 'R' that
        // removal skips; the lines that continue it are marked '*'.
        const Holder holder{packages.size() - 1, package.line_numbers[i],
                            toc::EntryKind(line) != 'F', i > 0 || toc::PackageFlag(line) != 'R'};
        by_path[*path].push_back(holder);
        entries.emplace_back(std::move(*path), holder);
      }
    }
  }

  // Keyed by the packages, the way they meet and which of them removal
  // takes the shared path from.
  using Key = std::tuple<std::size_t, std::size_t, Meeting, bool, bool>;
  std::map<Key, Pair> pairs;
  std::vector<Key> order;
  const auto meet = [&](const Key& key, const std::string& path, std::size_t line,
                        const std::string& directory) {
    auto [it, added] = pairs.try_emplace(key);
    Pair& pair = it->second;
    if (added) {
      order.push_back(key);
      pair.line = line;
      pair.path = path;
      pair.directory = directory;
    }
    if (pair.last == path) return;
    pair.last = path;
    ++pair.paths;
  };
  for (const auto& [path, holder] : entries) {
    const std::vector<Holder>& same = by_path[path];
    const auto holds_it = [&same](std::size_t package) {
      return std::any_of(same.begin(), same.end(),
                         [package](const Holder& h) { return h.package == package; });
    };
    // The same path in an earlier package.
    for (const Holder& earlier : same) {
      if (earlier.line == holder.line) break;  // the entry itself
      if (earlier.package == holder.package || (!earlier.removed && !holder.removed)) continue;
      meet({earlier.package, holder.package, Meeting::kSamePath, earlier.removed, holder.removed},
           path, holder.line, {});
    }
    // Below a directory that removing another package deletes.
    for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
      const std::string directory = path.substr(0, slash);
      const auto found = by_path.find(directory);
      if (found == by_path.end()) continue;
      for (const Holder& above : found->second) {
        if (!above.directory || !above.removed || above.package == holder.package ||
            holds_it(above.package))
          continue;
        meet({above.package, holder.package, Meeting::kBelowDirectory, true, holder.removed}, path,
             holder.line, directory);
      }
    }
  }

  std::vector<TocWarning> warnings;
  for (const Key& key : order) {
    const auto& [first, second, meeting, first_removed, second_removed] = key;
    const Pair& pair = pairs.at(key);
    const std::string a = PackageName(*packages[first].module, *packages[first].package);
    const std::string b = PackageName(*packages[second].module, *packages[second].package);
    const char* them = pair.paths > 1 ? "them" : "it";
    std::string message;
    if (meeting == Meeting::kBelowDirectory) {
      message = "removing " + a + " removes its directory " + pair.directory +
                " with everything below it, " + pair.path + OtherPaths(pair) + " of " + b +
                " included";
    } else if (first_removed && second_removed) {
      message = a + " and " + b + " both install " + pair.path + OtherPaths(pair) +
                ": removing either removes " + them + " from both";
    } else {
      const std::string& removing = first_removed ? a : b;
      const std::string& keeping = first_removed ? b : a;
      message = a + " and " + b + " both install " + pair.path + OtherPaths(pair) +
                ": removing " + removing + " removes " + them + " from " + keeping + " too";
    }
    warnings.push_back({pair.line, std::move(message)});
  }
  return warnings;
}

}  // namespace installer
