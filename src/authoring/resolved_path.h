#pragma once
// Where a path leads once every link on its way is followed, for telling
// whether one path lies inside another.

#include <string>

namespace installer::authoring {

// `path` made absolute with every link resolved, as far as it exists (the
// rest appended as written).
std::string ResolvedPath(const std::string& path);

// Whether the resolved `path` is the resolved `directory` or lies below it.
bool LiesIn(const std::string& path, const std::string& directory);

}  // namespace installer::authoring
