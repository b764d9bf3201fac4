#pragma once
// The width of a terminal, asked of the terminal itself each time, so that
// a change of the window's size is seen at once.

#include <cstddef>

namespace installer {

// The number of columns of the terminal open on `fd`, or 0 when it is no
// terminal or does not tell.
std::size_t TerminalColumns(int fd);

}  // namespace installer
