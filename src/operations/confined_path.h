#pragma once
// Whether a path from the selection can lead out of the install directory
// by its own text.

#include <string_view>

namespace installer {

// True when `path`, taken relative to the current directory, stays below
// it by its text: it is not absolute and no component is "..". A component
// that merely begins with two dots ("..hidden") is an ordinary name.
bool StaysInside(std::string_view path);

}  // namespace installer
