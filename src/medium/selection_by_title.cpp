/*
 * Turns a small text of module and package titles into one choice for each module of a catalogue,
 * and tells whether such a choice takes a package. ReadSelectionText supplies the text,
 * ParseSelection splits it into numbered lines without knowing the catalogue, ResolveSelection
 * matches those lines against the catalogue, and Takes reads the outcome. Parsing and resolving
 * collect their errors and go on, so one run can report several. No state is shared between calls;
 * entry i of the resolved modules belongs to module i of the catalogue.
 */
#include "medium/selection_by_title.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace installer {

namespace {
// Compared after a read has been appended: a text of exactly 1048576 bytes passes, one byte more
// is refused.
constexpr std::size_t kMaxSelectionBytes = 1 << 20;

constexpr std::string_view kAll = "all";
constexpr std::string_view kNone = "none";
constexpr std::string_view kDefault = "default";

std::string DoubleQuoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string At(const std::string& file_name, std::size_t line) {
  return file_name + ":" + std::to_string(line) + ": ";
}

// "\"a\", \"b\"", or "none" when there is nothing to list.
template <typename Items, typename TitleOf>
std::string TitleList(const Items& items, TitleOf title_of) {
  std::string list;
  for (const auto& item : items) {
    if (!list.empty()) list += ", ";
    list += DoubleQuoted(title_of(item));
  }
  // The bare word stands without quotes, so it differs from a listed item whose title is none.
  return list.empty() ? "none" : list;
}

// What the lines say of one module.
struct Named {
  std::size_t all_line = 0;    // the first "all", 0 when none
  std::size_t none_line = 0;   // the first "none"
  std::size_t other_line = 0;  // the first package title or "default"
  std::string other;           // what that line chose
  // Set when "default" was meant as the word, not when a package bears that title.
  bool with_default = false;
  // In line order and possibly repeated; ChoiceOf sorts them and drops repeats.
  std::vector<int> numbers;  // answer numbers of the packages named
  // 0 means that no line named the module, which is how ChoiceOf tells a module left out from one
  // given a choice.
  std::size_t last_line = 0;
};

// The contradiction in what `named` says of `module`, or empty.
std::string Contradiction(const CatalogueModule& module, const Named& named,
                          const std::string& file_name) {
  struct Said {
    std::size_t line;
    std::string choice;
  };
  std::vector<Said> said;
  if (named.all_line != 0) said.push_back({named.all_line, std::string(kAll)});
  if (named.none_line != 0) said.push_back({named.none_line, std::string(kNone)});
  if (named.other_line != 0) said.push_back({named.other_line, named.other});
  // Each kind of choice adds at most one entry, so two entries mean that "all" or "none" was mixed
  // with something else. Saying "all" twice, or naming several packages, leaves one entry and
  // passes.
  if (said.size() < 2) return {};
  std::sort(said.begin(), said.end(), [](const Said& a, const Said& b) { return a.line < b.line; });
  return At(file_name, said[1].line) + "module " + DoubleQuoted(module.title) + " is given " +
         DoubleQuoted(said[1].choice) + " here and " + DoubleQuoted(said[0].choice) + " at line " +
         std::to_string(said[0].line) + "; \"all\" and \"none\" stand alone";
}

ModuleChoice ChoiceOf(const CatalogueModule& module, const Named& named, SelectionUse use) {
  // Has to come before the default and the whole-module cases below, which would otherwise make a
  // removal take modules that its lines do not name.
  if (use == SelectionUse::kRemoval && (named.last_line == 0 || named.none_line != 0))
    return {ModuleChoice::Kind::kNothing, {}};
  if (named.last_line == 0) return DefaultChoice(module);
  // A module without a listed package is taken whole whatever the line chose, "none" included; for
  // a removal, "none" has already returned above.
  if (module.listed_count() == 0 || named.all_line != 0) return {ModuleChoice::Kind::kAll, {}};
  if (named.none_line != 0) return {ModuleChoice::Kind::kNone, {}};
  if (named.with_default && module.default_all) return {ModuleChoice::Kind::kAll, {}};
  std::vector<int> numbers = named.numbers;
  // Takes searches these by halves and needs them ascending. Sorting also brings repeats together,
  // which std::unique relies on: 5, 2, 5 becomes 2, 5.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return {ModuleChoice::Kind::kNumbers, std::move(numbers)};
}
}  // namespace

ParsedSelection ParseSelection(std::string_view text, const std::string& file_name) {
  ParsedSelection parsed;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a further newline `end` is npos and substr takes the rest, so a last line that lacks
    // its newline is parsed too.
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so the numbers in messages match the
    // file.
    ++number;
    // The '#' must be the very first character; after a leading blank it is part of a module
    // title. The blank test goes first because front() needs a line that is not empty.
    if (TrimBlanks(line).empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::string_view module =
        TrimBlanks(line.substr(0, tab == std::string_view::npos ? line.size() : tab));
    const std::string_view choice =
        tab == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(tab + 1));
    // A line without a tab has an empty choice, so this one test covers a missing tab as well as
    // an empty side.
    if (module.empty() || choice.empty()) {
      parsed.errors.push_back(At(file_name, number) +
                              "expected a module title, a tab, and a package title or one of "
                              "all, none, default");
      continue;
    }
    parsed.lines.push_back({number, std::string(module), std::string(choice)});
  }
  return parsed;
}

ModuleChoice DefaultChoice(const CatalogueModule& module) {
  if (module.listed_count() == 0 || module.default_all) return {ModuleChoice::Kind::kAll, {}};
  return {ModuleChoice::Kind::kNone, {}};
}

// Works in two passes: the lines first add up in one record per module, then the catalogue is
// walked to judge each record. Contradictions wait for the second pass because a later line can
// still cause one.
ResolvedSelection ResolveSelection(const PackageCatalogue& catalogue,
                                   const std::vector<SelectionLine>& selection,
                                   const std::string& file_name, SelectionUse use) {
  ResolvedSelection resolved;
  // Keyed by address: the second pass looks up the catalogue's own modules, so ModulesTitled must
  // return pointers into `catalogue.modules`.
  std::map<const CatalogueModule*, Named> named;
  for (const SelectionLine& line : selection) {
    const std::vector<const CatalogueModule*> modules = catalogue.ModulesTitled(line.module);
    if (modules.empty()) {
      resolved.errors.push_back(
          At(file_name, line.line) + "no module " + DoubleQuoted(line.module) +
          " on the medium; its modules are: " +
          TitleList(catalogue.modules, [](const CatalogueModule& m) { return m.title; }));
      continue;
    }
    if (modules.size() > 1) {
      std::string numbers;
      for (const CatalogueModule* module : modules) numbers += " " + module->key;
      resolved.errors.push_back(At(file_name, line.line) + "the module title " +
                                DoubleQuoted(line.module) + " names more than one module:" + numbers);
      continue;
    }
    const CatalogueModule& module = *modules.front();
    Named& said = named[&module];
    said.last_line = line.line;
    bool titled = false;
    for (const CataloguePackage& package : module.packages) {
      // The loop does not stop at a match, so packages of one module that share a title are taken
      // together.
      if (package.title != line.choice) continue;
      titled = true;
      // Such a package has no answer number to put into a kNumbers choice, so naming it is an
      // error. `titled` is already set, which keeps the "has no package" error from being added as
      // well.
      if (!package.required && package.answer_number == 0) {
        resolved.errors.push_back(At(file_name, line.line) + "package " + DoubleQuoted(line.choice) +
                                  " of module " + DoubleQuoted(module.title) +
                                  " has a package flag outside the format; only \"all\" takes it");
        continue;
      }
      // A required package without a number adds nothing here, since Takes accepts required
      // software for kNumbers anyway.
      if (package.answer_number != 0) said.numbers.push_back(package.answer_number);
    }
    if (!titled && line.choice == kAll) {
      if (said.all_line == 0) said.all_line = line.line;
    } else if (!titled && line.choice == kNone) {
      if (said.none_line == 0) said.none_line = line.line;
    } else if (titled || line.choice == kDefault) {
      said.with_default = said.with_default || !titled;
      // Only the first such choice is kept, for the wording of a contradiction; later ones still
      // count through `numbers` and `with_default`.
      if (said.other_line == 0) {
        said.other_line = line.line;
        said.other = line.choice;
      }
    } else {
      resolved.errors.push_back(
          At(file_name, line.line) + "module " + DoubleQuoted(module.title) + " has no package " +
          DoubleQuoted(line.choice) + "; its packages are: " +
          TitleList(module.packages, [](const CataloguePackage& p) { return p.title; }));
    }
  }
  for (const CatalogueModule& module : catalogue.modules) {
    // For a module that no line named, this creates an empty record, whose `last_line` of 0 leads
    // ChoiceOf to the default or to kNothing.
    const Named& said = named[&module];
    if (std::string problem = Contradiction(module, said, file_name); !problem.empty())
      resolved.errors.push_back(std::move(problem));
    // Added even after a contradiction, so that the choices stay in step with the catalogue's
    // modules.
    resolved.modules.push_back(ChoiceOf(module, said, use));
  }
  return resolved;
}

bool Takes(const CatalogueModule& module, const ModuleChoice& choice,
           const CataloguePackage& package) {
  // Must precede the next test, which takes a module without listed packages whole even for kNone.
  if (choice.kind == ModuleChoice::Kind::kNothing) return false;
  if (module.listed_count() == 0) return true;
  switch (choice.kind) {
    case ModuleChoice::Kind::kAll:
      return true;
    case ModuleChoice::Kind::kNone:
    case ModuleChoice::Kind::kNothing:
      return false;
    case ModuleChoice::Kind::kNumbers:
      break;
  }
  if (package.required) return true;
  return package.answer_number != 0 &&
         std::binary_search(choice.numbers.begin(), choice.numbers.end(), package.answer_number);
}

std::optional<std::string> ReadSelectionText(const std::string& path) {
  const bool standard_input = path == "-";
  const int fd = standard_input ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[8192];
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept aside because close() below may change errno; it is put back just before returning.
      error = errno;
      break;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked after every read, so the text outgrows the limit by at most one buffer before
    // reading stops.
    if (text.size() > kMaxSelectionBytes) {
      error = EFBIG;
      break;
    }
  }
  // Descriptor 0 was not opened here, so it is left open for the process.
  if (!standard_input) ::close(fd);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return text;
}

std::string SelectionFileName(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

}  // namespace installer
