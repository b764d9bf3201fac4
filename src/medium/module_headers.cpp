/*
 * Keeps the first header line of each module and the last line seen, then answers look-ups from
 * them. Find reads the file on its first call, unless OfLines has supplied the lines, and Heading
 * builds on Find.
 */
#include "medium/module_headers.h"

#include "medium/line_reader.h"
#include "medium/toc_entry.h"

namespace installer {

bool ListedUnderHeading(const ModuleHeading& heading, std::string_view entry) {
  return !heading.found || toc::TextFrom7(entry).find(heading.title) == std::string_view::npos;
}

ModuleHeaders ModuleHeaders::OfLines(const std::vector<std::string>& lines) {
  ModuleHeaders headers("");
  for (const std::string& line : lines) headers.Keep(line);
  // Makes Find answer from these lines instead of opening a file.
  headers.read_ = true;
  return headers;
}

void ModuleHeaders::Keep(const std::string& line) {
  if (toc::IsModuleHeader(line) && line.size() >= 2)
    headers_.try_emplace(std::string(toc::ModuleNumber(line)), line);
  last_line_ = line;
}

std::optional<std::string> ModuleHeaders::Find(const std::string& key) {
  if (!read_) {
    LineReader reader(toc_path_);
    if (!reader.is_open()) return std::nullopt;
    std::string line;
    while (reader.Next(line)) Keep(line);
    if (reader.failed()) {
      // A partial pass is dropped and read_ stays false, so the next call reads the file again
      // from the start.
      headers_.clear();
      return std::nullopt;
    }
    read_ = true;
  }
  const auto found = headers_.find(key);
  return found != headers_.end() ? found->second : last_line_;
}

std::optional<ModuleHeading> ModuleHeaders::Heading(const std::string& key) {
  if (!Find(key)) return std::nullopt;
  // Find's result cannot tell a header from the last line standing in for one, so the map is asked
  // again.
  const auto found = headers_.find(key);
  if (found == headers_.end()) return ModuleHeading{key, false, key + "\n"};
  const std::string_view text = toc::TextFrom7(found->second);
  return ModuleHeading{std::string(toc::WithoutNewline(text)), true, std::string(text)};
}

}  // namespace installer
