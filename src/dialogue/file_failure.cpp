/*
 * Reports errno under the path before exiting; callers must preserve errno.
 */
#include "dialogue/file_failure.h"

#include "dialogue/exit.h"
#include "messages/console.h"

namespace installer {

void ExitOnFileError(Console& console, const std::string& path) {
  console.perror(path);
  exite(1);
}

}  // namespace installer
