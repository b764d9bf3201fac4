/*
 * Decides which paths of a directory expansion are left out. LeaveOut first finds the directories
 * that a pattern takes, then sorts each path by the directories above it and, failing those, by
 * its own match. Input order is kept in both result lists, and each path lands in exactly one.
 */
#include "authoring/exclusions.h"

#include <fnmatch.h>

#include <unordered_map>

namespace installer::authoring {

std::string ExclusionFault(const std::string& pattern) {
  if (pattern.empty()) return "an empty exclude pattern";
  // Paths are relative to the staging tree and have no leading '/', so such a pattern could match
  // nothing.
  if (pattern.front() == '/')
    return "the exclude pattern '" + pattern +
           "' begins with '/'; a pattern with a '/' is matched from the top of the staging tree";
  if (pattern.back() == '/')
    return "the exclude pattern '" + pattern +
           "' ends with '/'; a pattern names files, links and directories alike";
  return "";
}

bool ExclusionTakes(const std::string& pattern, const std::string& path) {
  if (pattern.find('/') != std::string::npos)
    return fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0;
  const std::size_t slash = path.rfind('/');
  const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  return fnmatch(pattern.c_str(), name, 0) == 0;
}

namespace {

const Exclusion* Taking(const std::vector<const Exclusion*>& exclusions, const std::string& path) {
  // The order of the exclusions matters: the first match is the one reported.
  for (const Exclusion* exclusion : exclusions)
    if (ExclusionTakes(exclusion->pattern, path)) return exclusion;
  return nullptr;
}

}  // namespace

Expansion LeaveOut(std::vector<StagedPath> below, const std::vector<const Exclusion*>& exclusions) {
  Expansion expansion;
  if (exclusions.empty()) {
    expansion.kept = std::move(below);
    return expansion;
  }
  // The directories a pattern takes itself; what lies below them goes too.
  std::unordered_map<std::string, const Exclusion*> taken_directories;
  // This needs a pass of its own, because a directory is listed after its contents and would be
  // found too late.
  for (const StagedPath& staged : below)
    if (staged.directory)
      if (const Exclusion* by = Taking(exclusions, staged.path))
        taken_directories.emplace(staged.path, by);
  for (StagedPath& staged : below) {
    const Exclusion* by = nullptr;
    bool below_left_out = false;
    if (!taken_directories.empty()) {
      // The topmost directory above it that was taken.
      for (std::size_t slash = staged.path.find('/'); slash != std::string::npos && !by;
           slash = staged.path.find('/', slash + 1)) {
        // The prefixes grow from the top: for a/b/c they are "a", then "a/b". The path itself is
        // never among them.
        const auto found = taken_directories.find(staged.path.substr(0, slash));
        if (found != taken_directories.end()) {
          by = found->second;
          below_left_out = true;
        }
      }
    }
    if (!by && !staged.directory) by = Taking(exclusions, staged.path);
    if (!by && staged.directory) {
      const auto found = taken_directories.find(staged.path);
      if (found != taken_directories.end()) by = found->second;
    }
    // The pointer stored refers to the caller's Exclusion, which must outlive the result.
    if (by)
      expansion.left_out.push_back({std::move(staged.path), by, below_left_out});
    else
      expansion.kept.push_back(std::move(staged));
  }
  return expansion;
}

}  // namespace installer::authoring
