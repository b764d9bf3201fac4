#pragma once
// An installed tree compared with the medium member by member, as rpm -V
// compares a package: type, size, contents, mode, link target.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checking/archive_scan.h"
#include "checking/path_finding.h"
#include "checking/report.h"

namespace installer::checking {

class InstalledTree {
 public:
  // Absent paths are counted apart, and reported as problems only when
  // `absent_is_problem`. When `install_dir` does not exist, every path is
  // absent.
  InstalledTree(const std::string& install_dir, bool absent_is_problem);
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

  std::vector<char> wanted_ = std::vector<char>(1 << 16);  // the member's data
  std::vector<char> found_ = std::vector<char>(1 << 16);   // the file's

  std::string directory_;
  int root_;  // the install directory, opened once
  int root_error_ = 0;  // why it could not be opened
  bool absent_is_problem_;
  std::size_t compared_ = 0;
  std::size_t absent_ = 0;
  std::size_t differing_ = 0;
};

}  // namespace installer::checking
