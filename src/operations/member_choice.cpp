/*
 * Decides which archive members belong to which volume runs by matching normalised install paths.
 * MemberChooser is built from the names of the runs, is then fed each member of the archive
 * through Take, and is asked for Missing only after the last one, because a name counts as missing
 * until a member has shown that the archive holds it. TocPaths settles members that no run names
 * directly, and is fetched only when one turns up. ChooseMembers does the whole sequence for a
 * single run.
 */
#include "operations/member_choice.h"

#include <algorithm>

#include "medium/member_names.h"
#include "medium/member_path.h"

namespace installer {

void TocPaths::AddLine(std::string_view line) {
  for (const std::string& name : MemberNames(line))
    if (std::optional<std::string> path = InstallPath(name); path && !path->empty())
      paths_.insert(std::move(*path));
}

// With "usr" and "usr/lib" entered, "usr/lib/x/y" is tried whole, then as "usr/lib/x", then as
// "usr/lib", which is returned. The result is a view into the argument, so that string must
// outlive it.
std::optional<std::string_view> TocPaths::Cover(std::string_view path) const {
  // Looked up from the member's own path upwards, one directory at a time.
  for (;;) {
    if (paths_.find(path) != paths_.end()) return path;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    path = path.substr(0, slash);
  }
}

MemberChooser::MemberChooser(std::function<const TocPaths&()> toc,
                             const std::vector<std::vector<std::string>>& runs)
    : toc_(std::move(toc)), names_(runs) {
  for (std::size_t run = 0; run < runs.size(); ++run)
    for (const std::string& name : runs[run])
      if (std::optional<std::string> path = InstallPath(name); path && !path->empty()) {
        Wanted& wanted = wanted_[std::move(*path)];
        // An empty run list marks a path just entered, so unheld_ counts distinct paths, not
        // names. Runs are visited in ascending order, so comparing with the last one is enough to
        // keep a run from being added twice.
        if (wanted.runs.empty()) ++unheld_;
        if (wanted.runs.empty() || wanted.runs.back() != run)
          wanted.runs.push_back(static_cast<std::uint16_t>(run));
      }
}

// When this returns false, `runs` is empty but `path` may already have been overwritten.
bool MemberChooser::Take(const TarMember& member, std::string& path,
                         std::vector<std::uint16_t>& runs) {
  runs.clear();
  // A volume label is no file; a name /bin/tar would rewrite is never
  // extracted.
  if (member.type == 'V') return false;
  std::optional<std::string> install_path = InstallPath(member.name);
  if (!install_path || install_path->empty()) return false;
  path = std::move(*install_path);
  // Every name of a run found as this member or a directory above it is
  // held by the archive.
  if (unheld_ != 0)
    for (std::string_view above = path; !above.empty();) {
      // Each wanted path lowers the count once. This happens before the choice below, so a member
      // that is not taken still proves that the directories above it are in the archive.
      if (const auto found = wanted_.find(above); found != wanted_.end() && !found->second.held) {
        found->second.held = true;
        --unheld_;
      }
      const std::size_t slash = above.rfind('/');
      above = slash == std::string_view::npos ? std::string_view() : above.substr(0, slash);
    }
  // A member a run names is its own nearest entry.
  auto found = wanted_.find(path);
  // The nearest entry may be one that no run wants. If a run names "usr" and the table of contents
  // also lists "usr/lib", the member "usr/lib/a" is covered by "usr/lib" and is left out.
  if (found == wanted_.end())
    if (const std::optional<std::string_view> cover = toc_().Cover(path))
      found = wanted_.find(*cover);
  if (found == wanted_.end()) return false;
  runs = found->second.runs;
  return true;
}

std::optional<std::string> MemberChooser::Missing() const {
  if (unheld_ == 0) {
    // Names that no member could be: empty, absolute or with "..".
    for (const std::vector<std::string>& run : names_)
      for (const std::string& name : run)
        if (const std::optional<std::string> path = InstallPath(name); !path || path->empty())
          return name;
    return std::nullopt;
  }
  // The names are searched in run order, so the first one missing is reported as it was written.
  // The lookup cannot fail, since the constructor entered every name that has a non-empty path.
  for (const std::vector<std::string>& run : names_)
    for (const std::string& name : run) {
      const std::optional<std::string> path = InstallPath(name);
      if (!path || path->empty() || !wanted_.at(*path).held) return name;
    }
  return std::nullopt;
}

MemberChoice ChooseMembers(const std::function<const TocPaths&()>& toc,
                           const std::vector<std::string>& run_names,
                           const std::vector<TarMember>& members) {
  const std::vector<std::vector<std::string>> runs = {run_names};
  MemberChooser chooser(toc, runs);
  MemberChoice choice;
  // `extract` has one flag for each member, while `chosen` and `paths` grow together, so equal
  // positions in those two describe the same member.
  choice.extract.assign(members.size(), false);
  std::string path;
  std::vector<std::uint16_t> taken;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (chooser.Take(members[i], path, taken)) {
      choice.extract[i] = true;
      choice.chosen.push_back(i);
      choice.paths.push_back(path);
    }
  choice.missing = chooser.Missing();
  return choice;
}

}  // namespace installer
