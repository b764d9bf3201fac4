#pragma once
// Which members of an archive the volume runs that read it extract. Each
// member is decided by the nearest entry of the table of contents that
// covers it: the entry naming its own path, else the entry nearest above
// it. The member is extracted by each run that holds an entry for that
// path, and by no other; a member no entry covers is not extracted. So a
// directory entry brings what lies below it that no other entry names, but
// never what another entry, one the user did not choose, names.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Chooses members one at a time, as an archive is read, for the volume runs
// that read the archive.
class MemberChooser {
 public:
  // `runs` holds the member names of each volume run that reads the
  // archive, in the order of the runs. `toc` gives the table of contents'
  // paths; it is asked only for a member whose own path no run names.
  MemberChooser(std::function<const TocPaths&()> toc,
                const std::vector<std::vector<std::string>>& runs);

  // The runs (positions in `runs`) that extract `member`, and its path below
  // the install directory; false when no run does (a volume label, a name
  // /bin/tar would write elsewhere, a member no chosen entry covers).
  bool Take(const TarMember& member, std::string& path, std::vector<std::uint16_t>& runs);

  // Once every member was taken: the first member name of a run, in run
  // order, that the archive lacks (neither a member nor a directory above
  // one); nullopt when it holds them all.
  std::optional<std::string> Missing() const;

 private:
  struct Wanted {
    std::vector<std::uint16_t> runs;
    bool held = false;
  };
  std::function<const TocPaths&()> toc_;
  const std::vector<std::vector<std::string>>& names_;
  std::unordered_map<std::string, Wanted, PathHash, std::equal_to<>> wanted_;
  std::size_t unheld_ = 0;
};

struct MemberChoice {
  // For each member of the archive, in order: whether the run extracts it.
  std::vector<bool> extract;
  // The members extracted (their positions in the archive) and the path
  // below the install directory of each.
  std::vector<std::size_t> chosen;
  std::vector<std::string> paths;
  // A member name of the run that the archive lacks; the choice is void
  // when set.
  std::optional<std::string> missing;
};

// The choice of one volume run whose entries name `run_names` among
// `members`, all at once.
MemberChoice ChooseMembers(const std::function<const TocPaths&()>& toc,
                           const std::vector<std::string>& run_names,
                           const std::vector<TarMember>& members);

}  // namespace installer
