/*
 * Tries each entry of a colon-separated search path in order and stops at the first match.
 */
#include "authoring/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace installer::authoring {

std::string FindProgram(const std::string& name, const std::string& search_path) {
  std::size_t start = 0;
  // `<=` admits an empty last entry: for "/bin:" `start` reaches 5, the length, and the current
  // directory is tried.
  while (start <= search_path.size()) {
    std::size_t colon = search_path.find(':', start);
    if (colon == std::string::npos) colon = search_path.size();
    std::string directory = search_path.substr(start, colon - start);
    if (directory.empty()) directory = ".";
    const std::string candidate =
        std::filesystem::absolute(std::filesystem::path(directory + "/" + name))
            .lexically_normal()
            .string();
    struct stat info {};
    // Directories can pass X_OK too, so the file type is tested as well.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = colon + 1;
  }
  return "";
}

}  // namespace installer::authoring
