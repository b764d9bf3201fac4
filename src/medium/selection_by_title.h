#pragma once
// Packages chosen by module and package title, from a small text file.
// Blank lines and lines that begin with '#' are ignored; every other line
// is "MODULE TITLE<TAB>CHOICE", where CHOICE is a package title of that
// module or one of the words "all", "none" and "default" (a package title
// equal to one of these words is taken as the title). The line is split at
// its first tab; both sides are taken with their outer blanks removed, a
// carriage return at the end of the line included. Several lines for one
// module add up; "all" or "none" with any other choice for the same module
// is a contradiction. For a load or a verification, a module not named
// takes its default, as an empty answer at the package question does; a
// removal takes only what the lines name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "medium/package_catalogue.h"

namespace installer {

struct SelectionLine {
  std::size_t line = 0;  // counted from 1
  std::string module;    // the module title as written, outer blanks removed
  std::string choice;    // the package title or word, outer blanks removed
};

struct ParsedSelection {
  std::vector<SelectionLine> lines;
  // "FILE:LINE: why", one for each line that is not a selection line.
  std::vector<std::string> errors;
};

// Parses `text`; `file_name` names the file in the errors.
ParsedSelection ParseSelection(std::string_view text, const std::string& file_name);

// What the package question of one module is answered, in effect.
struct ModuleChoice {
  enum class Kind {
    kAll,      // every entry line of the module
    kNone,     // nothing of the module, required software included
    kNumbers,  // the required software and the packages `numbers` take
    // Nothing of the module at all, even of one without a package to list
    // (which the package question never asks about and takes whole): what
    // a removal takes of a module its lines do not name, or name with
    // "none".
    kNothing,
  };
  Kind kind = Kind::kAll;
  // kNumbers: answer numbers (CataloguePackage::answer_number), ascending
  // and distinct; empty when only required software was named.
  std::vector<int> numbers;
};

struct ResolvedSelection {
  // One for each module of the catalogue, in its order.
  std::vector<ModuleChoice> modules;
  // "FILE:LINE: why" for every title that names nothing, and every
  // contradiction; the choices mean nothing when there is one.
  std::vector<std::string> errors;
};

// The choice that an empty answer gives `module`: its default, or all of
// it when it has no package to list.
ModuleChoice DefaultChoice(const CatalogueModule& module);

// What the selection is for.
enum class SelectionUse {
  kLoadOrVerify,  // a module not named takes its default
  kRemoval,       // only what the lines name: kNothing for a module not named
};

// Resolves the lines of `selection` (parsed from `file_name`) against
// `catalogue`, for `use`.
ResolvedSelection ResolveSelection(const PackageCatalogue& catalogue,
                                   const std::vector<SelectionLine>& selection,
                                   const std::string& file_name,
                                   SelectionUse use = SelectionUse::kLoadOrVerify);

// Whether `choice` takes `package` of `module`.
bool Takes(const CatalogueModule& module, const ModuleChoice& choice,
           const CataloguePackage& package);

// Reads a selection file whole: `path`, or standard input when `path` is
// "-". nullopt with errno set when it cannot be read. Files larger than a
// mebibyte are refused (EFBIG).
std::optional<std::string> ReadSelectionText(const std::string& path);

// How a selection file is named in messages: "standard input" for "-".
std::string SelectionFileName(const std::string& path);

}  // namespace installer
