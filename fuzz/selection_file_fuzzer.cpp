// The selection file of an unattended run on any text, resolved against
// any table of contents. Every line is ignored, read or named as an error
// with its number; a line read has a module title without a tab and a
// choice, both without outer blanks, and written back as "MODULE<TAB>
// CHOICE" it reads the same. Resolving gives one choice per module of the
// medium, the package numbers among the module's own; a module not named
// takes its default. And a file written from the medium's own titles means
// what it says: naming a package of a module takes it, its required
// software too, and no other optional package of another title; "none"
// takes nothing, "all" everything.
//
// Input: the table of contents, a line "%%", then the selection file.
// Without the "%%" line the table of contents is empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "medium/package_catalogue.h"
#include "medium/selection_by_title.h"

namespace {

using fuzzing::Require;
using installer::CatalogueModule;
using installer::CataloguePackage;
using installer::ModuleChoice;
using installer::PackageCatalogue;

constexpr char kFileName[] = "fuzz.selection";

bool Trimmed(const std::string& text) {
  return !text.empty() && installer::TrimBlanks(text).size() == text.size();
}

// The lines a selection file reads, and how many it holds that are not
// blank or comments.
std::size_t SaidLines(std::string_view text) {
  std::size_t said = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!installer::TrimBlanks(line).empty() && line.front() != '#') ++said;
  }
  return said;
}

void CheckParsed(const installer::ParsedSelection& parsed, std::string_view text) {
  Require(parsed.lines.size() + parsed.errors.size() == SaidLines(text),
          "every line that is not blank or a comment is read or named as an error");
  std::size_t previous = 0;
  for (const installer::SelectionLine& line : parsed.lines) {
    Require(line.line > previous, "lines read are numbered in order");
    previous = line.line;
    Require(Trimmed(line.module) && line.module.find_first_of("\t\n") == std::string::npos,
            "a module title is a trimmed text without tab or newline");
    Require(Trimmed(line.choice) && line.choice.find('\n') == std::string::npos,
            "a choice is a trimmed text without newline");
  }
  for (const std::string& error : parsed.errors)
    Require(error.starts_with(std::string(kFileName) + ":"), "an error names the file");

  // Written back, the lines read as they were; a module title that begins
  // with '#' would make a comment of its line, so it is written after a
  // blank.
  std::string written;
  for (const installer::SelectionLine& line : parsed.lines)
    written += (line.module.front() == '#' ? " " : "") + line.module + "\t" + line.choice + "\n";
  const installer::ParsedSelection again = installer::ParseSelection(written, kFileName);
  Require(again.errors.empty() && again.lines.size() == parsed.lines.size(),
          "lines written back are all read");
  for (std::size_t i = 0; i < again.lines.size(); ++i)
    Require(again.lines[i].module == parsed.lines[i].module &&
                again.lines[i].choice == parsed.lines[i].choice && again.lines[i].line == i + 1,
            "lines written back read the same");
}

bool IsAnswerNumber(const CatalogueModule& module, int number) {
  return std::any_of(module.packages.begin(), module.packages.end(),
                     [number](const CataloguePackage& p) { return p.answer_number == number; });
}

void CheckResolved(const PackageCatalogue& catalogue, const installer::ParsedSelection& parsed) {
  const installer::ResolvedSelection resolved =
      installer::ResolveSelection(catalogue, parsed.lines, kFileName);
  Require(resolved.modules.size() == catalogue.modules.size(), "one choice per module");
  for (const std::string& error : resolved.errors)
    Require(error.starts_with(std::string(kFileName) + ":"), "an error names the file");
  for (std::size_t m = 0; m < catalogue.modules.size(); ++m) {
    const CatalogueModule& module = catalogue.modules[m];
    const ModuleChoice& choice = resolved.modules[m];
    if (choice.kind == ModuleChoice::Kind::kNumbers) {
      for (std::size_t i = 0; i < choice.numbers.size(); ++i) {
        Require(i == 0 || choice.numbers[i - 1] < choice.numbers[i],
                "package numbers are ascending and distinct");
        Require(IsAnswerNumber(module, choice.numbers[i]),
                "a package number is one of the module's");
      }
    }
    const bool named = std::any_of(
        parsed.lines.begin(), parsed.lines.end(), [&](const installer::SelectionLine& line) {
          return line.module == module.title;
        });
    if (!named) {
      const ModuleChoice fallback = installer::DefaultChoice(module);
      Require(choice.kind == fallback.kind && choice.numbers == fallback.numbers,
              "a module not named takes its default");
    }
  }
}

// Whether a selection line can name `title`: the line reader keeps it
// whole, and it is neither blank nor cut at a tab.
bool Nameable(const std::string& title, bool is_module) {
  return !title.empty() && title.find_first_of("\n") == std::string::npos &&
         (!is_module || title.find('\t') == std::string::npos);
}

installer::ResolvedSelection Resolve(const PackageCatalogue& catalogue, const std::string& text) {
  return installer::ResolveSelection(catalogue, installer::ParseSelection(text, kFileName).lines,
                                     kFileName);
}

// Selections written from the medium's own titles.
void CheckOwnTitles(const PackageCatalogue& catalogue) {
  for (std::size_t m = 0; m < catalogue.modules.size() && m < 8; ++m) {
    const CatalogueModule& module = catalogue.modules[m];
    if (!Nameable(module.title, true) || catalogue.ModulesTitled(module.title).size() != 1)
      continue;
    const std::string prefix = (module.title.front() == '#' ? " " : "") + module.title + "\t";
    for (const char* word : {"all", "none"}) {
      // A package of that title is what the word names.
      if (std::any_of(module.packages.begin(), module.packages.end(),
                      [word](const CataloguePackage& p) { return p.title == word; }))
        continue;
      const installer::ResolvedSelection resolved = Resolve(catalogue, prefix + word + "\n");
      Require(resolved.errors.empty(), "\"all\" and \"none\" name no error");
      for (const CataloguePackage& package : module.packages)
        Require(installer::Takes(module, resolved.modules[m], package) ==
                    (word[0] == 'a' || module.listed_count() == 0),
                "\"all\" takes every package, \"none\" none");
    }
    for (const CataloguePackage& package : module.packages) {
      if (package.answer_number == 0 || !Nameable(package.title, false)) continue;
      // A package of the same title whose flag lies outside the format is
      // an error.
      bool outside = false;
      for (const CataloguePackage& other : module.packages)
        outside = outside ||
                  (other.title == package.title && !other.required && other.answer_number == 0);
      const installer::ResolvedSelection resolved =
          Resolve(catalogue, prefix + package.title + "\n");
      Require(resolved.errors.empty() == !outside, "a package's own title names it");
      if (outside) continue;
      for (const CataloguePackage& other : module.packages) {
        const bool taken = installer::Takes(module, resolved.modules[m], other);
        if (other.title == package.title || other.required)
          Require(taken, "naming a package takes it and the required software");
        else if (other.answer_number != 0)
          Require(!taken, "naming a package takes no optional package of another title");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [toc_text, selection] = fuzzing::SplitAt(fuzzing::AsText(data, size), "%%\n");
  const std::string toc_path = fuzzing::ScratchDirectory() + "/01.toc";
  fuzzing::WriteFile(toc_path, toc_text);
  const std::optional<PackageCatalogue> catalogue = installer::ReadPackageCatalogue(toc_path);
  Require(catalogue.has_value(), "the table of contents can be read");

  const installer::ParsedSelection parsed = installer::ParseSelection(selection, kFileName);
  CheckParsed(parsed, selection);
  CheckResolved(*catalogue, parsed);
  CheckOwnTitles(*catalogue);
  return 0;
}
