/*
 * Turns the lines of a table of contents into modules and their packages. ReadPackageCatalogue
 * collects the lines and passes them to CatalogueOfLines, which sorts them by their first two
 * characters and has BuildModule group each module's lines. Line order within a module matters,
 * since continuation lines join the package before them and packages are numbered as they come.
 */
#include "medium/package_catalogue.h"

#include <map>

#include "medium/line_reader.h"
#include "medium/toc_entry.h"

namespace installer {

namespace {
constexpr int kLastModule = 99;
constexpr std::size_t kFlagColumn = 5;
// Package flag, separator and title: what a continuation line repeats.
constexpr std::size_t kFlagAndTitleWidth = 56;

std::string_view FlagAndTitle(std::string_view line) {
  return toc::Span(line, kFlagColumn, kFlagAndTitleWidth);
}

// Works for 0 to 99 only, as there are two digits: 7 gives "07".
std::string KeyOf(int module) {
  const char key[] = {static_cast<char>('0' + module / 10), static_cast<char>('0' + module % 10),
                      '\0'};
  return key;
}

// A line of the table of contents (newline kept) and its line number.
struct NumberedLine {
  std::string_view text;
  std::size_t number;
};

// Groups the lines of one module into its packages.
CatalogueModule BuildModule(int number, const std::vector<NumberedLine>& lines) {
  CatalogueModule module;
  module.number = number;
  module.key = KeyOf(number);
  // front() needs at least one line; a key enters the caller's map only together with a line.
  module.default_all = toc::PackageFlag(lines.front().text) == 'A';
  std::string_view reference;
  int listed = 0;
  int optional_lines = 0;
  CataloguePackage* current = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i].text;
    char flag = toc::PackageFlag(line);
    // The first line is never a continuation; a line too short to carry a
    // flag is never marked one.
    if (i > 0 && FlagAndTitle(line) == FlagAndTitle(reference) && line.size() > kFlagColumn &&
        line[kFlagColumn] != '\n') {
      // Lines marked here leave reference alone, so a run of repeats is compared with the same
      // line throughout.
      flag = '*';
    } else {
      reference = line;
    }
    if (toc::IsModuleHeader(line)) {
      if (module.title.empty())
        module.title = std::string(TrimBlanks(toc::WithoutNewline(toc::TextFrom7(line))));
      // current is left as it was, so a '*' line after a header still continues the package before
      // that header.
      continue;
    }
    const std::string text(toc::WithoutNewline(line));
    if (flag == '*' && current != nullptr) {
      current->lines.push_back(text);
      current->line_numbers.push_back(lines[i].number);
      continue;
    }
    CataloguePackage package;
    package.title = std::string(TrimBlanks(toc::Title(line)));
    package.lines.push_back(text);
    package.line_numbers.push_back(lines[i].number);
    // A '*' gets this far only when no package has been started yet.
    if (flag == 'R' || flag == '*') {
      package.required = true;
    } else {
      package.number = ++listed;
      // Flags R, O, X, O give the numbers 0, 1, 2, 3 and the answer numbers 0, 1, 0, 2.
      if (flag == 'O') package.answer_number = ++optional_lines;
    }
    module.packages.push_back(std::move(package));
    // Set again after each push_back, which may move the packages and leave the old pointer
    // dangling.
    current = &module.packages.back();
  }
  return module;
}
}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

int CatalogueModule::listed_count() const {
  int count = 0;
  for (const CataloguePackage& package : packages)
    if (!package.required) ++count;
  return count;
}

std::vector<const CatalogueModule*> PackageCatalogue::ModulesTitled(std::string_view title) const {
  std::vector<const CatalogueModule*> found;
  for (const CatalogueModule& module : modules)
    if (module.title == title) found.push_back(&module);
  return found;
}

std::optional<PackageCatalogue> ReadPackageCatalogue(const std::string& toc_path) {
  LineReader reader(toc_path);
  if (!reader.is_open()) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  // The lines read so far are discarded, since a catalogue cut short would look like a complete
  // one.
  if (reader.failed()) return std::nullopt;
  return CatalogueOfLines(lines);
}

PackageCatalogue CatalogueOfLines(const std::vector<std::string>& lines) {
  PackageCatalogue catalogue;
  if (!lines.empty())
    catalogue.distribution_title =
        std::string(TrimBlanks(toc::From(lines.front(), toc::kDistributionTitleColumn)));
  // Keys and texts are views into lines, which must stay unchanged while the map is in use.
  std::map<std::string_view, std::vector<NumberedLine>> by_key;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].size() >= 2) by_key[std::string_view(lines[i]).substr(0, 2)].push_back({lines[i], i + 1});
  for (int number = 1; number <= kLastModule; ++number) {
    const auto found = by_key.find(KeyOf(number));
    // A gap ends the list: with entries for 01, 02 and 04, module 4 is left out.
    if (found == by_key.end()) break;
    catalogue.modules.push_back(BuildModule(number, found->second));
  }
  return catalogue;
}

}  // namespace installer
