#include "operations/member_choice.h"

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

MemberChoice ChooseMembers(const TocPaths& toc, const std::vector<std::string>& run_names,
                           const std::vector<TarMember>& members) {
  MemberChoice choice;
  PathSet wanted;
  for (const std::string& name : run_names)
    if (std::optional<std::string> path = InstallPath(name)) wanted.insert(std::move(*path));

  // Every path the archive holds, and every directory above one.
  PathSet held;
  choice.extract.assign(members.size(), false);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const TarMember& member = members[i];
    // A volume label is no file; a name /bin/tar would rewrite is never
    // extracted.
    if (member.type == 'V') continue;
    const std::optional<std::string> path = InstallPath(member.name);
    if (!path || path->empty()) continue;
    for (std::string_view above = *path;;) {
      if (held.find(above) != held.end()) break;
      held.emplace(above);
      const std::size_t slash = above.rfind('/');
      if (slash == std::string_view::npos) break;
      above = above.substr(0, slash);
    }
    const std::optional<std::string_view> cover = toc.Cover(*path);
    if (cover && wanted.find(*cover) != wanted.end()) {
      choice.extract[i] = true;
      choice.chosen.push_back(i);
      choice.paths.push_back(*path);
    }
  }
  for (const std::string& name : run_names) {
    const std::optional<std::string> path = InstallPath(name);
    if (!path || path->empty() || held.find(*path) == held.end()) {
      choice.missing = name;
      break;
    }
  }
  return choice;
}

}  // namespace installer
