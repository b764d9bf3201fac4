/*
 * Formats table-of-contents lines with printf widths, appending the last field outside the fixed
 * buffer so that its length is free.
 */
#include "support/toc_builder.h"

#include <cstdio>

namespace testing_support {

std::string TocTitle(const std::string& title) { return "   " + title + "\n"; }

std::string TocHeader(int module, char flag, const std::string& title) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02d * %c ", module, flag);
  return prefix + title + "\n";
}

std::string TocEntry(int module, char kind, char flag, const std::string& title,
                     const std::string& volume, long size, const std::string& path) {
  char prefix[128];
  // The widths add up to 80 characters before the path. A long title or volume is cut, while the
  // size is only padded.
  std::snprintf(prefix, sizeof prefix, "%02d %c %c %-54.54s    %-2.2s %-12ld", module, kind, flag,
                title.c_str(), volume.c_str(), size);
  return prefix + path + "\n";
}

}  // namespace testing_support
