#pragma once
// Hard-link members that loading cannot make: the extractor makes a hard
// link only to a member it has already extracted in the same run, and a
// run extracts the chosen packages alone. So the member a hard link names
// must come earlier in the archive and load with it: in the same package,
// or in a required line of its module (taken with every package of it).

#include <string>
#include <unordered_map>
#include <vector>

#include "checking/archive_scan.h"
#include "checking/report.h"
#include "checking/toc_check.h"

namespace installer::checking {

class HardLinks {
 public:
  // For the archive `archive`, whose table of contents is `toc_name`.
  HardLinks(const std::string& archive, const std::string& toc_name, Report& report)
      : archive_(archive), toc_name_(toc_name), report_(report) {}

  // The archive's next member, and the entry that brings it (null: none).
  void Add(const Member& member, const CheckedEntry* by);
  // Reports the hard links whose member never came before them, naming a
  // loop where they form one.
  void Finish();

 private:
  void Problem(const std::string& name, const std::string& message);

  std::string archive_;
  const std::string& toc_name_;
  Report& report_;
  std::unordered_map<std::string, const CheckedEntry*> earlier_;  // every member so far
  std::unordered_map<std::string, std::string> links_;            // name -> member it names
  std::vector<std::string> forward_;  // hard links to no earlier member, in order
};

}  // namespace installer::checking
