#pragma once
// Expansion of a path typed by the user into an absolute one, the way a
// shell user reads it.

#include <optional>
#include <string>

namespace installer {

class SystemQuery;

// Expands "./", "../", "~/", "~user", "..", "." and relative paths with a
// directory, against `plxpwd` when given (even empty), else the current
// directory as `system` tells it. Forms it does not recognise come back unchanged, and so do
// "~" forms whose home is unknown. Climbing with "../" stops at the root.
std::string part3full(const std::string& path, const std::optional<std::string>& plxpwd,
                      const std::optional<std::string>& home, SystemQuery& system);

}  // namespace installer
