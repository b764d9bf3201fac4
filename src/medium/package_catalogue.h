#pragma once
// The modules and packages of a table of contents, as the package question
// shows them. Modules are those the module loop asks about: 01, 02, ... up
// to the first number without an entry, 99 at most. Within a module, lines
// are grouped as the module file is after continuation lines are marked: a
// line that repeats the package flag and title (columns 5-60) of the last
// line not so marked continues it, as does a line flagged '*'. Lines are
// read as every reader of the medium reads them (511 characters at most,
// newline included).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

struct CataloguePackage {
  // Columns 7-60 of its first line, outer blanks removed.
  std::string title;
  // Required software: a line flagged 'R' (with the lines that continue
  // it), or continuation lines that stand before any package. It is taken
  // whenever the module's answer is not "none".
  bool required = false;
  // Its number in the module's package list (1, 2, ...); 0 when required.
  int number = 0;
  // The number that takes it in an answer of package numbers (optional
  // package lines, flagged 'O', counted in order); 0 for required software
  // and for a package whose flag lies outside the format (listed, taken by
  // "all", never by a number).
  int answer_number = 0;
  // Its lines as the table of contents holds them, newline removed, first
  // line first.
  std::vector<std::string> lines;
  // The place of each of `lines` in the table of contents, its title line
  // being line 1.
  std::vector<std::size_t> line_numbers;
};

struct CatalogueModule {
  int number = 0;
  std::string key;  // the two characters of columns 0-1, "01" for module 1
  // The first module header's text from column 7, newline and outer blanks
  // removed; empty when the module has no header.
  std::string title;
  // The package question's default: "all" when the module's first line
  // carries 'A' in column 5, else "none".
  bool default_all = false;
  // Every package, required software included, in table-of-contents order.
  std::vector<CataloguePackage> packages;

  // How many packages the package list shows; with none, the question is
  // not asked and the whole module is taken.
  int listed_count() const;
};

struct PackageCatalogue {
  // Text of the title line from column 3, newline and outer blanks removed.
  std::string distribution_title;
  std::vector<CatalogueModule> modules;

  // The modules whose title is `title`.
  std::vector<const CatalogueModule*> ModulesTitled(std::string_view title) const;
};

// Reads the catalogue from the table of contents at `toc_path`. nullopt
// when it cannot be opened or read (errno tells why).
std::optional<PackageCatalogue> ReadPackageCatalogue(const std::string& toc_path);

// The catalogue of a table of contents whose lines, as every reader takes
// them (newlines kept), are `lines`.
PackageCatalogue CatalogueOfLines(const std::vector<std::string>& lines);

// `text` without its leading and trailing blanks, tabs, carriage returns
// and newlines.
std::string_view TrimBlanks(std::string_view text);

}  // namespace installer
