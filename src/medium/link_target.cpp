/*
 * Resolves symbolic links over lists of path components, without touching the file system.
 * LinkTargetPath works from the text alone, while Follow also consults the paths and links
 * gathered by Add and AddLink, so these must be complete before it is called. In both, a ".." with
 * nothing left to remove means the link leaves the install directory.
 */
#include "medium/link_target.h"

#include <deque>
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

std::string Joined(const std::vector<std::string_view>& path) {
  std::string joined;
  for (std::string_view component : path) {
    if (!joined.empty()) joined += '/';
    joined += component;
  }
  return joined;
}

// The links the system follows while it resolves one path, at most.
constexpr int kMaxLinksFollowed = 40;

}  // namespace

std::optional<std::string> LinkTargetPath(std::string_view name, std::string_view target) {
  if (target.empty() || target.front() == '/') return std::nullopt;
  // The link's own directory: its name without the last component.
  std::vector<std::string_view> directory = PathComponents(name);
  if (!directory.empty() && !name.ends_with('/')) directory.pop_back();
  std::vector<std::string_view> path;
  // The target goes onto the same list as the directory, so its ".." removes directory components:
  // doc/x with ../lib/y gives lib/y, while ../../lib finds the list empty and gives nullopt.
  if (!WalkOnto(path, directory) || !WalkOnto(path, PathComponents(target))) return std::nullopt;
  return Joined(path);
}

void ProductPaths::Add(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // A path already present ends the loop, because the directories above it were added along with
  // it.
  while (!path.empty() && paths_.emplace(path).second) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) break;
    path = path.substr(0, slash);
  }
}

std::string_view WhereTheLinkEnds(LinkEnd::Place place) {
  switch (place) {
    case LinkEnd::Place::kHeld:
      break;
    case LinkEnd::Place::kMissing:
      return "the medium does not hold: verification reports it missing";
    case LinkEnd::Place::kOutside:
      return "leads out of the install directory";
    case LinkEnd::Place::kLoop:
      return "goes round a loop of symbolic links: verification reports it missing";
  }
  return {};
}

void ProductPaths::AddLink(std::string_view path, std::string_view target) {
  Add(path);
  // The key is joined from components just as Follow builds the path it looks up; another spelling
  // of the same path would not be found.
  links_.insert_or_assign(Joined(PathComponents(path)), std::string(target));
}

LinkEnd ProductPaths::Follow(std::string_view name, std::string_view target) const {
  using Place = LinkEnd::Place;
  std::vector<std::string_view> directory = PathComponents(name);
  if (!directory.empty() && !name.ends_with('/')) directory.pop_back();
  std::vector<std::string_view> walked;
  if (!WalkOnto(walked, directory)) return {Place::kOutside, {}};
  // The components still to walk, the next first; the texts they view
  // are `target` and the targets of links_, which outlive the walk.
  std::deque<std::string_view> ahead;
  const auto push_target = [&ahead](std::string_view text) {
    const std::vector<std::string_view> components = PathComponents(text);
    // Placed in front, the link's target is walked before whatever followed the link in the path.
    ahead.insert(ahead.begin(), components.begin(), components.end());
  };
  if (target.empty() || target.front() == '/') return {Place::kOutside, {}};
  push_target(target);
  int followed = 0;
  while (!ahead.empty()) {
    const std::string_view component = ahead.front();
    ahead.pop_front();
    if (component == "..") {
      if (walked.empty()) return {Place::kOutside, {}};
      walked.pop_back();
      continue;
    }
    walked.push_back(component);
    const std::string here = Joined(walked);
    if (const auto link = links_.find(here); link != links_.end()) {
      // Forty links are followed and the next one gives kLoop. This count is also what ends a true
      // cycle, since visited links are not remembered.
      if (++followed > kMaxLinksFollowed) return {Place::kLoop, {}};
      const std::string& next = link->second;
      if (next.empty() || next.front() == '/') return {Place::kOutside, {}};
      // With walked at doc/gcc, x still ahead and a link doc/gcc to gcc-base, this leaves doc, and
      // ahead becomes gcc-base, x.
      walked.pop_back();  // a link's target is taken from the link's directory
      push_target(next);
      continue;
    }
    // Checked at each step, so a missing directory is reported even if a later ".." would have
    // cancelled it.
    if (!Holds(here)) return {Place::kMissing, {}};
  }
  return {Place::kHeld, Joined(walked)};
}

}  // namespace installer
