/*
 * Splits an entry's member text into names, treating a run of blanks and tabs as one separator so
 * that no empty name arises.
 */
#include "medium/member_names.h"

#include "medium/toc_entry.h"

namespace installer {

std::vector<std::string> MemberNames(std::string_view line) {
  std::vector<std::string> names;
  const std::string_view text = toc::MemberText(line);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    // Only separators are left, as after a trailing blank.
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    names.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return names;
}

}  // namespace installer
