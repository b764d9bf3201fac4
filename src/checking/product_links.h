#pragma once
// Symbolic links of the members loading extracts, judged once the whole
// product is known, each followed through the product's own links as the
// system will follow it after loading: a link that leads out of the install
// directory depends on the machine, and one that names a path the product
// does not hold is reported missing by verification on every machine.
// (MemberSafety judges the links of members loading never extracts.)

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
  // A warning for each link that leads out of the install directory or to
  // nothing a member extracted holds, in the order the links came.
  void Finish(Report& report);

 private:
  struct Link {
    std::string place;   // "ARCHIVE: member NAME"
    std::string name;    // the member's name
    std::string target;  // as stored
  };
  ProductPaths paths_;
  std::vector<Link> links_;
};

}  // namespace installer::checking
