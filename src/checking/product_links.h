#pragma once
// Symbolic links of a medium that name a path inside the install
// directory which the product does not hold: verification reports them
// missing on every machine. (Links that leave the install directory are
// MemberSafety's.)

#include <string>
#include <vector>

#include "checking/archive_scan.h"
#include "checking/report.h"
#include "medium/link_target.h"

namespace installer::checking {

class ProductLinks {
 public:
  // A member that loading extracts, of `archive`.
  void Add(const Member& member, const std::string& archive);
  // A warning for each link whose target no member extracted holds, in
  // the order the links came.
  void Finish(Report& report);

 private:
  struct Link {
    std::string place;   // "ARCHIVE: member NAME"
    std::string target;  // as stored
    std::string path;    // the path it names, relative to the install directory
  };
  ProductPaths paths_;
  std::vector<Link> links_;
};

}  // namespace installer::checking
