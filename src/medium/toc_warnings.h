#pragma once
// Warnings about what a table of contents makes the installer do that its
// author may not expect: packages the selection summary does not list,
// and paths that more than one package installs, where removing one
// package takes a path of another away.

#include <cstddef>
#include <string>
#include <vector>

#include "medium/package_catalogue.h"

namespace installer {

struct TocWarning {
  std::size_t line = 0;  // the line it concerns, the title line being 1
  std::string message;   // without the tool's name or place
};

// How a warning names `package` of `module`: "package 'TITLE' of module
// 'MODULE'", or "required 'TITLE' of module 'MODULE'" for required software.
std::string PackageName(const CatalogueModule& module, const CataloguePackage& package);

// The optional packages of the modules the installer asks about whose
// entries the selection summary leaves out, each with the rule.
std::vector<TocWarning> UnlistedPackages(const std::vector<std::string>& lines,
                                         const PackageCatalogue& catalogue);

// The paths that two packages of `catalogue` install, saying what removing
// either does to the other: removal deletes each entry's path (a directory
// with everything below it) for every line but a required one. One warning
// for each pair of packages and way they meet.
std::vector<TocWarning> SharedPaths(const PackageCatalogue& catalogue);

// Both kinds of warning of the table of contents whose lines, as every
// reader takes them, are `lines`, in line order.
std::vector<TocWarning> TocWarnings(const std::vector<std::string>& lines);

}  // namespace installer
