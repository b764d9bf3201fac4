/*
 * Asks the terminal driver for its window size and returns the column count.
 */
#include "system/terminal_width.h"

#include <sys/ioctl.h>

namespace installer {

std::size_t TerminalColumns(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace installer
