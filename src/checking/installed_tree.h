#pragma once
// An installed tree compared with the medium member by member, as rpm -V
// compares a package: type, size, contents, mode, owner, group,
// modification time, link target.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checking/archive_scan.h"
#include "checking/owner_ids.h"
#include "checking/path_finding.h"
#include "checking/report.h"

namespace installer::checking {

class InstalledTree {
 public:
  // Absent paths are counted apart, and reported as problems only when
  // `absent_is_problem`. When `install_dir` does not exist, every path is
  // absent. Owners and groups are compared with `compare_owners`: a root
  // load sets them as the archive has them, an ordinary user's load makes
  // every path that user's own.
  InstalledTree(const std::string& install_dir, bool absent_is_problem,
                bool compare_owners = RunAsRoot());
  ~InstalledTree();
  InstalledTree(const InstalledTree&) = delete;
  InstalledTree& operator=(const InstalledTree&) = delete;

  // Compares the installed path of `member` (of `archive`) with it, reading
  // the member's data from `data`, reports a difference to `report` and
  // returns what was found. `toc_size` is the size the table of contents
  // gives the path on line `toc_line` of `toc`.
  PathFinding Compare(const Member& member, MemberData& data, std::optional<std::uint64_t> toc_size,
                      const std::string& toc, std::size_t toc_line, const std::string& archive,
                      Report& report);

  std::size_t compared() const { return compared_; }

  // Whether this process runs as root.
  static bool RunAsRoot();
  std::size_t absent() const { return absent_; }
  std::size_t differing() const { return differing_; }

 private:
  enum class Contents { kSame, kDiffer, kUnreadable };
  // Whether the regular file `name` holds exactly the member's `size`
  // bytes of data; kUnreadable (errno telling why) when the file cannot be
  // read.
  Contents SameContents(const char* name, MemberData& data, std::int64_t size);
  // What the installed path of `member` is, against the member.
  PathFinding Examine(const Member& member, MemberData& data,
                      std::optional<std::uint64_t> toc_size, const std::string& toc,
                      std::size_t toc_line, const std::string& archive);
  // Adds to `finding` how the owner, group and modification time of the
  // path (`status`) differ from the member's.
  void CompareAttributes(const Member& member, const struct stat& status,
                         const std::string& archive, PathFinding& finding);

  std::vector<char> wanted_ = std::vector<char>(1 << 16);  // the member's data
  std::vector<char> found_ = std::vector<char>(1 << 16);   // the file's

  std::string directory_;
  int root_;  // the install directory, opened once
  int root_error_ = 0;  // why it could not be opened
  bool absent_is_problem_;
  bool compare_owners_;
  OwnerIds owner_ids_;
  std::size_t compared_ = 0;
  std::size_t absent_ = 0;
  std::size_t differing_ = 0;
};

}  // namespace installer::checking
