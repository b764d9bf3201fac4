/*
 * Turns the type bits of a mode into words; permission bits must be masked off first, since a full
 * mode such as 0100644 matches no case and yields the unknown type.
 */
#include "checking/file_type.h"

#include <sys/stat.h>

namespace installer::checking {

const char* TypeName(mode_t type) {
  switch (type) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a directory";
    case S_IFLNK:
      return "a symbolic link";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFIFO:
      return "a FIFO";
    case S_IFSOCK:
      return "a socket";
    case 0:
      return "a hard link";
    default:
      return "a file of unknown type";
  }
}

}  // namespace installer::checking
