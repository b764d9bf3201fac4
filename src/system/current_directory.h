#pragma once
// The current directory, whatever its length.

#include <optional>
#include <string>

namespace installer {

// The absolute path of the current directory; nullopt when it cannot be
// had (errno tells why).
std::optional<std::string> CurrentDirectory();

}  // namespace installer
