#pragma once
// Which members of an archive a volume run extracts. Each member is decided
// by the nearest entry of the table of contents that covers it: the entry
// naming its own path, else the entry nearest above it. The member is
// extracted when the run holds an entry for that path, and not otherwise;
// a member no entry covers is not extracted. So a directory entry brings
// what lies below it that no other entry names, but never what another
// entry, one the user did not choose, names.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "medium/tar_parser.h"

namespace installer {

// A set of paths looked up by string_view without a copy.
struct PathHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view path) const {
    return std::hash<std::string_view>{}(path);
  }
};
using PathSet = std::unordered_set<std::string, PathHash, std::equal_to<>>;

// The paths of every entry of the table of contents, as the install
// directory holds them.
class TocPaths {
 public:
  // Adds the member names of one line of the table of contents.
  void AddLine(std::string_view line);
  // The path of the nearest entry that covers `path`, or nullopt.
  std::optional<std::string_view> Cover(std::string_view path) const;

 private:
  PathSet paths_;
};

struct MemberChoice {
  // For each member of the archive, in order: whether the run extracts it.
  std::vector<bool> extract;
  // The members extracted (their positions in the archive) and the path
  // below the install directory of each (the member's own name when that
  // is the path already, else a path held in `rewritten`).
  std::vector<std::size_t> chosen;
  std::vector<std::string_view> paths;
  std::deque<std::string> rewritten;
  // A member name of the run that the archive lacks (neither a member nor
  // a directory above one); the choice is void when set.
  std::optional<std::string> missing;
};

// Chooses the members of `members` that a volume run whose entries name
// `run_names` extracts. `toc` gives the table of contents' paths; it is
// asked only for a member whose own path the run does not name (a run that
// names every member never reads the table of contents).
MemberChoice ChooseMembers(const std::function<const TocPaths&()>& toc,
                           const std::vector<std::string>& run_names,
                           const std::vector<TarMember>& members);

}  // namespace installer
