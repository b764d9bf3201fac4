/*
 * Retries getcwd with a growing buffer until the path fits.
 */
#include "system/current_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace installer {

std::optional<std::string> CurrentDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // Only ERANGE means the buffer was too short: 256 bytes, then 512, 1024.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace installer
