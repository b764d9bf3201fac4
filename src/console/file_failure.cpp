/*
 * Reports a file's system error from errno, then ends the run with status 1.
 */
#include "console/file_failure.h"

#include "console/console.h"
#include "console/exit.h"

namespace installer {

void ExitOnFileError(Console& console, const std::string& path) {
  console.perror(path);
  exite(1);
}

FileFailure ExitOnFailure(Console& console) {
  // Holds the console by reference, so it must outlive the handler.
  return [&console](const std::string& path) { ExitOnFileError(console, path); };
}

}  // namespace installer
