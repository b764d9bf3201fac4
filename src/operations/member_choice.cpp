#include "operations/member_choice.h"

#include <unordered_map>

#include "medium/member_names.h"
#include "medium/member_path.h"

namespace installer {

void TocPaths::AddLine(std::string_view line) {
  for (const std::string& name : MemberNames(line))
    if (std::optional<std::string> path = InstallPath(name); path && !path->empty())
      paths_.insert(std::move(*path));
}

std::optional<std::string_view> TocPaths::Cover(std::string_view path) const {
  // Looked up from the member's own path upwards, one directory at a time.
  for (;;) {
    if (paths_.find(path) != paths_.end()) return path;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    path = path.substr(0, slash);
  }
}

MemberChoice ChooseMembers(const std::function<const TocPaths&()>& toc,
                           const std::vector<std::string>& run_names,
                           const std::vector<TarMember>& members) {
  MemberChoice choice;
  // The run's paths, and whether the archive holds each (as a member, or
  // as a directory above one).
  std::unordered_map<std::string, bool, PathHash, std::equal_to<>> wanted;
  for (const std::string& name : run_names)
    if (std::optional<std::string> path = InstallPath(name))
      wanted.emplace(std::move(*path), false);
  // Each member's path: its name, or the name rewritten; empty for a member
  // never extracted.
  std::vector<std::string_view> paths(members.size());
  choice.extract.assign(members.size(), false);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const TarMember& member = members[i];
    // A volume label is no file; a name /bin/tar would rewrite is never
    // extracted.
    if (member.type == 'V') continue;
    std::string_view path = member.name;
    if (!IsInstallPath(path)) {
      std::optional<std::string> rewritten = InstallPath(member.name);
      if (!rewritten || rewritten->empty()) continue;
      path = choice.rewritten.emplace_back(std::move(*rewritten));
    }
    paths[i] = path;
    // A member the run names is its own nearest entry.
    auto found = wanted.find(path);
    if (found == wanted.end())
      if (const std::optional<std::string_view> cover = toc().Cover(path))
        found = wanted.find(*cover);
    if (found == wanted.end()) continue;
    found->second = true;
    choice.extract[i] = true;
    choice.chosen.push_back(i);
    choice.paths.push_back(path);
  }
  // A name no member chosen for it showed to be held may still lie above
  // members that deeper entries cover: looked for once, over every path.
  PathSet held;
  const auto holds = [&](const std::string& path) {
    if (held.empty())
      for (std::string_view member : paths)
        for (std::string_view above = member; !above.empty();) {
          if (held.find(above) != held.end()) break;
          held.emplace(above);
          const std::size_t slash = above.rfind('/');
          above = slash == std::string_view::npos ? std::string_view() : above.substr(0, slash);
        }
    return held.find(path) != held.end();
  };
  for (const std::string& name : run_names) {
    const std::optional<std::string> path = InstallPath(name);
    if (!path || path->empty() || !(wanted.at(*path) || holds(*path))) {
      choice.missing = name;
      break;
    }
  }
  return choice;
}

}  // namespace installer
