#pragma once
// The programs mkmedium runs that are not part of every system (xorriso,
// gpg), found as a shell finds them.

#include <string>

namespace installer::authoring {

// The first executable regular file `name` in the directories of
// `search_path` (the value of PATH; an empty entry is the current
// directory), as an absolute path; empty when there is none.
std::string FindProgram(const std::string& name, const std::string& search_path);

}  // namespace installer::authoring
