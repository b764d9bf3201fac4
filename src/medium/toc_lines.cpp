/*
 * Cuts a table of contents, held in memory or open on a descriptor, into line strings, passing
 * each raw piece through LineScanner::Text.
 */
#include "medium/toc_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "medium/line_scanner.h"

namespace installer {

std::vector<std::string> TocLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // The search covers only kLineMax characters, so a run of kLineMax + 10 characters without a
    // newline becomes two lines.
    const std::size_t newline = text.substr(0, kLineMax).find('\n');
    const std::size_t length =
        newline != std::string_view::npos ? newline + 1 : std::min(text.size(), kLineMax);
    lines.emplace_back(LineScanner::Text(text.substr(0, length)));
    text.remove_prefix(length);
  }
  return lines;
}

std::optional<std::vector<std::string>> ReadTocLines(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
  LineScanner scanner(fd);
  std::vector<std::string> lines;
  std::string_view raw;
  std::int64_t offset = 0;
  while (scanner.Next(raw, offset)) lines.emplace_back(LineScanner::Text(raw));
  // The loop also ends on a read error; the lines gathered so far are then dropped.
  if (scanner.failed()) return std::nullopt;
  return lines;
}

}  // namespace installer
