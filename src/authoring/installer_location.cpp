/*
 * Tries two paths relative to the running program's directory, the installed layout before the
 * build tree, and takes the first that access reports as executable; the paths passed over are
 * gathered for the error message.
 */
#include "authoring/installer_location.h"

#include <unistd.h>

#include <filesystem>

#include "authoring/authoring_error.h"

namespace installer::authoring {

std::string DefaultInstaller(const std::string& own_path) {
  const std::filesystem::path directory = std::filesystem::path(own_path).parent_path();
  std::string looked;
  for (const char* relative : {MKMEDIUM_INSTALLED_INSTALLER, MKMEDIUM_BUILT_INSTALLER}) {
    // The normalizing is textual: a ".." is folded without asking the file system.
    const std::string candidate = (directory / relative).lexically_normal().string();
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    looked += (looked.empty() ? "" : " or ") + candidate;
  }
  throw ToolError("no installer found (looked for " + looked +
                  "); name one with --installer=FILE, or leave it out with --no-installer");
}

}  // namespace installer::authoring
