/*
 * Answers questions about a Record held in memory and derives new ones from it. RecordAfterLoad
 * and RecordAfterRemoval leave the old record untouched and return another, matching packages by
 * key; the lookups return pointers into the record they were given.
 */
#include "record/record.h"

#include <algorithm>
#include <utility>

#include "system/path_components.h"

namespace installer {

namespace {

// kOther has no row: KindWord falls back to "other" for it, but KindFromWord refuses that word.
constexpr std::pair<PathKind, std::string_view> kKindWords[] = {
    {PathKind::kFile, "file"},
    {PathKind::kDirectory, "directory"},
    {PathKind::kLink, "link"},
    {PathKind::kFifo, "fifo"},
};

}  // namespace

std::string_view KindWord(PathKind kind) {
  for (const auto& [each, word] : kKindWords)
    if (each == kind) return word;
  return "other";
}

std::optional<PathKind> KindFromWord(std::string_view word) {
  for (const auto& [kind, each] : kKindWords)
    if (each == word) return kind;
  return std::nullopt;
}

std::string NormalPath(std::string_view path) {
  std::string normal;
  for (std::string_view component : PathComponents(path)) {
    if (!normal.empty()) normal += '/';
    normal += component;
  }
  return normal.empty() ? "." : normal;
}

// The pointer is valid only while the record lives and its packages are not changed.
const RecordedPackage* FindPackage(const Record& record, const PackageKey& key) {
  for (const RecordedPackage& package : record.packages)
    if (package.key == key) return &package;
  return nullptr;
}

// Several packages may list one path, and each is returned once, in record order. Paths are
// compared as text, so the argument must be spelled as the entries are.
std::vector<const RecordedPackage*> Owners(const Record& record, const std::string& path) {
  std::vector<const RecordedPackage*> owners;
  for (const RecordedPackage& package : record.packages)
    if (std::any_of(package.paths.begin(), package.paths.end(),
                    [&](const PathEntry& entry) { return entry.path == path; }))
      owners.push_back(&package);
  return owners;
}

// A package already recorded is replaced where it stands and a new one goes to the end: A, B with
// B, C loaded gives A, the new B, C. If a key occurs twice in `loaded`, the later package wins.
Record RecordAfterLoad(const Record& old, std::vector<RecordedPackage> loaded) {
  Record after = old;
  for (RecordedPackage& package : loaded) {
    auto place = std::find_if(after.packages.begin(), after.packages.end(),
                              [&](const RecordedPackage& each) { return each.key == package.key; });
    if (place != after.packages.end())
      *place = std::move(package);
    else
      after.packages.push_back(std::move(package));
  }
  return after;
}

// The packages that stay keep their order, and a key that matches none is ignored.
Record RecordAfterRemoval(const Record& old, const std::vector<PackageKey>& removed) {
  Record after;
  for (const RecordedPackage& package : old.packages)
    if (std::find(removed.begin(), removed.end(), package.key) == removed.end())
      after.packages.push_back(package);
  return after;
}

}  // namespace installer
