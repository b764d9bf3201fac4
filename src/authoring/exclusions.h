#pragma once
// Leaving paths out of a "DIR/..." expansion. An exclude line of the
// manifest holds patterns: one without a '/' is matched against each name
// below DIR (a file's, a link's or a directory's own name), one with a '/'
// against the whole path from the top of the staging tree. '*' and '?'
// match any characters but '/' (a leading '.' included), "[...]" a set,
// and a backslash makes the next character plain. A directory left out
// takes everything below it along.

#include <string>
#include <vector>

#include "authoring/staging_tree.h"

namespace installer::authoring {

// One pattern of an exclude line.
struct Exclusion {
  int line = 0;  // the exclude line's number in the manifest
  std::string pattern;
};

// Why `pattern` cannot stand on an exclude line, or empty when it can.
std::string ExclusionFault(const std::string& pattern);

// Whether `pattern` takes `path` (relative to the staging tree) itself,
// not counting the directories above it.
bool ExclusionTakes(const std::string& pattern, const std::string& path);

// A path an expansion left out, and the pattern that took it.
struct LeftOut {
  std::string path;
  const Exclusion* by = nullptr;
  // Whether a directory above it was left out already: only the topmost
  // path of what a pattern took is worth naming.
  bool below_left_out = false;
};

struct Expansion {
  std::vector<StagedPath> kept;   // in the order of `below`
  std::vector<LeftOut> left_out;  // in the order of `below`
};

// Splits `below` (a StagedBelow listing: each directory after what lies
// below it) into what `exclusions` leave in and what they leave out. The
// first pattern, in the order given, that takes a path or a directory
// above it is the one named.
Expansion LeaveOut(std::vector<StagedPath> below, const std::vector<const Exclusion*>& exclusions);

}  // namespace installer::authoring
