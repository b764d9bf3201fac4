#pragma once
// checkmedium's exit statuses.

namespace installer::checking {

inline constexpr int kClean = 0;        // nothing wrong
inline constexpr int kFound = 1;        // a problem found
inline constexpr int kCannotCheck = 2;  // usage error, or what was to be checked cannot be read

}  // namespace installer::checking
