#pragma once
// The manifest: the human-written description of a medium that mkmedium
// turns into a table of contents and archives. One directive a line:
//
//   # a comment (a line whose first non-blank character is '#')
//   title TEXT                          the distribution title, once
//   module TEXT [all]                   a module; [all] or [none] is the
//   module TEXT [none]                    default of its package question
//   required "TITLE" VV: PATH           a required line of the module above
//   optional "TITLE" VV: PATH [PATH...] an optional package of the module
//                                         above, its paths from volume VV
//   exclude PATTERN [PATTERN...]        paths the "DIR/..." paths of the
//                                         optional line above leave out; before
//                                         the first module, of every line
//
// Modules are numbered 01, 02, ... in the order written. Each path of an
// optional line becomes one entry line: the first flagged 'O', the others
// '*' (continuation lines). Adjacent optional lines with the same title are
// one package to the installer, whatever the number of paths on each; that
// is how a package spans volumes. A
// required package is a single entry line, so a required line names one
// path, and two adjacent required lines must differ in their titles.
// A path token may be enclosed in double quotes. A path "DIR/..." on an
// optional line stands for everything below DIR in the staging tree ("..."
// alone for the whole tree), each a line of its own, but for what an exclude
// line leaves out (exclusions.h).

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/authoring_error.h"
#include "authoring/exclusions.h"

namespace installer::authoring {

// The last component of a path that stands for everything below it.
inline constexpr std::string_view kEverythingBelow = "...";

// Whether `path` is "DIR/..." or "...": everything below DIR, or the whole
// staging tree.
bool TakesEverythingBelow(const std::string& path);

enum class PackageKind { kRequired, kOptional };

// One required or optional line of the manifest.
struct PackageLine {
  int line = 0;  // its line number in the manifest, from 1
  PackageKind kind = PackageKind::kOptional;
  std::string title;               // at most 54 characters
  std::string volume;              // exactly two characters
  std::vector<std::string> paths;  // relative, plain, one at least
  // An optional line right below an optional line of the same title: the
  // same package, which goes on (in another volume, say).
  bool continues = false;
  // What its "DIR/..." paths leave out, from the exclude lines below it.
  std::vector<Exclusion> exclusions;
};

struct Module {
  int line = 0;
  std::string title;
  bool default_all = false;
  std::vector<PackageLine> packages;
};

// A line of the manifest that cannot be read, or a fault of what it names.
struct ManifestFault {
  static constexpr int kWholeFile = 1 << 30;  // the line of a fault of the whole file
  int line = 0;
  std::string text;  // "FILE:LINE: message", or "FILE: message"
};

struct Manifest {
  std::string title;
  std::vector<Module> modules;  // at most 99
  // What every "DIR/..." path leaves out, from the exclude lines before the
  // first module line.
  std::vector<Exclusion> exclusions;
  // Every line that cannot be read, in order; the lines are read all the
  // same (a faulty line adds nothing, but a faulty module line opens its
  // module).
  std::vector<ManifestFault> faults;
};

// Reads a manifest from `text`; `file_name` names it in the faults, one for
// every line that the table of contents cannot hold or that breaks the
// syntax.
Manifest ReadManifest(std::istream& text, const std::string& file_name);

// As ReadManifest; throws FaultsError of the faults when there are any.
Manifest ParseManifest(std::istream& text, const std::string& file_name);

// One AuthoringError naming every fault, a line each, in line order.
AuthoringError FaultsError(std::vector<ManifestFault> faults);

// Why `path` cannot stand in an entry line, or empty when it can: it must
// be relative, without blanks, tabs, empty, "." or ".." components, and at
// most 430 characters long.
std::string PathFault(const std::string& path);

}  // namespace installer::authoring
