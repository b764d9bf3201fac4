#pragma once
// A whole table of contents held as the lines every reader of the medium
// takes from it (at most 511 characters, newline included; a NUL byte ends
// a line's text), for the tools that look at it as a whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// The lines of `text`, newlines kept.
std::vector<std::string> TocLines(std::string_view text);

// The lines of the file open on `fd`, read from its start. nullopt when it
// cannot be read (errno tells why).
std::optional<std::vector<std::string>> ReadTocLines(int fd);

}  // namespace installer
