#pragma once
// A path's components, as the system walks them.

#include <string_view>
#include <vector>

namespace installer {

// The components of `path` in order, empty and "." components left out
// ("./a//b/" gives "a", "b"); ".." is kept. A leading '/' is not shown.
std::vector<std::string_view> PathComponents(std::string_view path);

}  // namespace installer
