/*
 * Finds which spelling of the table of contents is in use, as an index shared by the name, suffix
 * and ending tables, which must therefore keep the same order. FindTocName tries to open each
 * name; NameVariantOfPath compares text only.
 */
#include "medium/medium_names.h"

#include <unistd.h>

#include <string>

#include "system/file_access.h"

namespace installer {

int FindTocName(const std::string_view directory) {
  for (std::size_t i = 0; i < kTocNames.size(); ++i) {
    std::string path(directory);
    path += '/';
    path += kTocNames[i];
    if (const int fd = OpenForReading(path); fd >= 0) {
      ::close(fd);
      return static_cast<int>(i);
    }
  }
  return -1;
}

int NameVariantOfPath(std::string_view toc_path) {
  const std::size_t slash = toc_path.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? toc_path : toc_path.substr(slash + 1);
  for (std::size_t i = 0; i < kTocNames.size(); ++i)
    if (kTocNames[i] == name) return static_cast<int>(i);
  return 0;
}

}  // namespace installer
