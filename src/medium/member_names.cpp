#include "medium/member_names.h"

#include "medium/toc_entry.h"

namespace installer {

std::vector<std::string> MemberNames(std::string_view line) {
  std::vector<std::string> names;
  const std::string_view text = toc::MemberText(line);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    names.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return names;
}

bool MemberList::Add(const std::string& name) {
  std::string_view key = name;
  while (key.size() > 1 && key.back() == '/') key.remove_suffix(1);
  if (covered_.count(std::string(key)) != 0) return false;
  for (std::size_t slash = key.find('/'); slash != std::string_view::npos;
       slash = key.find('/', slash + 1)) {
    if (covered_.count(std::string(key.substr(0, slash))) != 0) return false;
  }
  names_.push_back(name);
  covered_.emplace(key);
  return true;
}

}  // namespace installer
