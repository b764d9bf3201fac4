#pragma once
// The member names of an entry of the table of contents.

#include <string>
#include <string_view>
#include <vector>

namespace installer {

// The member names of an entry line: its member text (column 80 to the end,
// newline removed) split at blanks and tabs. A line that ends before column
// 80 has none.
std::vector<std::string> MemberNames(std::string_view line);

}  // namespace installer
