#pragma once
// The member names that an extraction command hands to the extractor.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace installer {

// The member names of an entry line: its member text (column 80 to the end,
// newline removed) split at blanks and tabs. A line that ends before column
// 80 has none.
std::vector<std::string> MemberNames(std::string_view line);

// The member names of one command, in the order added, leaving out a name
// that repeats an earlier one or lies below one. The extractor takes a
// directory member with everything below it, then reports such a later name
// as not found in the archive and fails; the earlier member already brings
// it. Names are compared the way the extractor matches them: trailing
// slashes do not count.
class MemberList {
 public:
  // Adds `name` unless an earlier name covers it; returns whether it was
  // added.
  bool Add(const std::string& name);
  const std::vector<std::string>& names() const { return names_; }
  bool empty() const { return names_.empty(); }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> covered_;  // kept names, trailing '/' removed
};

}  // namespace installer
