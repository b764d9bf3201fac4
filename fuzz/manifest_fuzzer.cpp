// The manifest reader on any text, exclude lines included. Reading is
// deterministic, and faults are named in line order, each naming the file.
// A manifest read without a fault holds only what a table of contents can
// carry (titles within their columns, two-character volumes, plain
// relative paths, patterns an exclude line may hold, exclusions only where
// a "DIR/..." path takes them), and written back in the manifest's own
// form it reads again as the same manifest. Leaving paths out by its
// patterns keeps every path exactly once: what is kept no pattern takes,
// and what is left out its pattern takes, or a directory above it.
//
// Input: the manifest's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/authoring_error.h"
#include "authoring/exclusions.h"
#include "authoring/manifest.h"
#include "fuzz_support.h"
#include "medium/toc_format.h"

namespace {

using fuzzing::Require;
namespace authoring = installer::authoring;
namespace toc = installer::toc;

// Handed to both readers; CheckFaults expects each fault text to begin with this name and a colon.
constexpr char kFileName[] = "fuzz.manifest";

authoring::Manifest Read(std::string_view text) {
  std::istringstream stream{std::string(text)};
  return authoring::ReadManifest(stream, kFileName);
}

// Everything a manifest says but the line numbers, one item a line.
std::string Contents(const authoring::Manifest& manifest) {
  // Line numbers stay out because Written lays the manifest out afresh, so an item may come back
  // on another line and still be the same item.
  std::string said = "title " + manifest.title + "\n";
  for (const authoring::Exclusion& exclusion : manifest.exclusions)
    said += "exclude " + exclusion.pattern + "\n";
  for (const authoring::Module& module : manifest.modules) {
    said += "module " + module.title + (module.default_all ? " all" : " none") + "\n";
    for (const authoring::PackageLine& line : module.packages) {
      said += (line.kind == authoring::PackageKind::kRequired ? "required " : "optional ") +
              line.title + "|" + line.volume + (line.continues ? " continues" : "") + "\n";
      for (const std::string& path : line.paths) said += " path " + path + "\n";
      for (const authoring::Exclusion& exclusion : line.exclusions)
        said += " exclude " + exclusion.pattern + "\n";
    }
  }
  return said;
}

// Everything, line numbers and faults included.
std::string Everything(const authoring::Manifest& manifest) {
  // Used to compare two readings of the same text, where line numbers and fault texts have to
  // agree as well.
  std::string said = Contents(manifest);
  for (const authoring::Exclusion& exclusion : manifest.exclusions)
    said += std::to_string(exclusion.line) + " ";
  for (const authoring::Module& module : manifest.modules) {
    said += std::to_string(module.line) + " ";
    for (const authoring::PackageLine& line : module.packages) {
      said += std::to_string(line.line) + " ";
      for (const authoring::Exclusion& exclusion : line.exclusions)
        said += std::to_string(exclusion.line) + " ";
    }
  }
  for (const authoring::ManifestFault& fault : manifest.faults)
    said += "\n" + std::to_string(fault.line) + " " + fault.text;
  return said;
}

bool HasBlank(const std::string& text) { return text.find_first_of(" \t") != std::string::npos; }

// A word as the manifest writes it: in double quotes when it holds a blank.
std::string Word(const std::string& text) { return HasBlank(text) ? "\"" + text + "\"" : text; }

// The manifest in its own form.
std::string Written(const authoring::Manifest& manifest) {
  // The titles of the manifest and of a module go out bare, even with blanks in them; only package
  // titles, paths and patterns are ever quoted.
  std::string text = "title " + manifest.title + "\n";
  // Puts a whole set of patterns on one line, and writes no line for an empty set.
  const auto excludes = [&text](const std::vector<authoring::Exclusion>& exclusions) {
    if (exclusions.empty()) return;
    text += "exclude";
    for (const authoring::Exclusion& exclusion : exclusions) text += " " + Word(exclusion.pattern);
    text += "\n";
  };
  // Position tells whose exclusions these are: the manifest's own come before the first module, a
  // package's directly after its package line.
  excludes(manifest.exclusions);
  for (const authoring::Module& module : manifest.modules) {
    text += "module " + module.title + (module.default_all ? " [all]\n" : " [none]\n");
    for (const authoring::PackageLine& line : module.packages) {
      text += line.kind == authoring::PackageKind::kRequired ? "required" : "optional";
      // The quotes are unconditional, which works because CheckAccepted has already required a
      // title without a quote. A line comes out as: optional "Some title" 01: bin/a lib/...
      // Nothing is written for `continues`, yet Contents compares it, so the reader must arrive at
      // it again from the written lines.
      text += " \"" + line.title + "\" " + line.volume + ":";
      for (const std::string& path : line.paths) text += " " + Word(path);
      text += "\n";
      excludes(line.exclusions);
    }
  }
  return text;
}

void CheckFaults(const authoring::Manifest& manifest, std::string_view text) {
  int previous = 0;
  for (const authoring::ManifestFault& fault : manifest.faults) {
    // Several faults may share a line: 3, 3, 7 passes, while 3, 2 does not.
    Require(fault.line >= previous, "faults come in line order");
    previous = fault.line;
    Require(fault.text.starts_with(std::string(kFileName) + ":"), "a fault names the file");
  }
  // ReadManifest collects faults and ParseManifest throws, so the same text goes through both to
  // show that they agree. Only AuthoringError counts as a refusal; another exception is not caught
  // here.
  bool thrown = false;
  try {
    std::istringstream stream{std::string(text)};
    authoring::ParseManifest(stream, kFileName);
  } catch (const installer::authoring::AuthoringError&) {
    thrown = true;
  }
  Require(thrown == !manifest.faults.empty(), "a manifest is refused exactly when it has faults");
}

// Holds only for a manifest without faults, so the caller must return early on a faulty one.
// Written and Listing rely on what is checked here, such as titles without quotes and well-formed
// paths.
void CheckAccepted(const authoring::Manifest& manifest) {
  Require(manifest.title.size() <= toc::kMaxDistributionTitle, "the title fits its line");
  Require(manifest.modules.size() <= static_cast<std::size_t>(toc::kMaxModules),
          "module numbers have two digits");
  for (const authoring::Exclusion& exclusion : manifest.exclusions)
    Require(authoring::ExclusionFault(exclusion.pattern).empty(), "an accepted pattern is sound");
  for (const authoring::Module& module : manifest.modules) {
    Require(module.title.size() <= toc::kMaxModuleTitle, "a module title fits its line");
    for (const authoring::PackageLine& line : module.packages) {
      Require(line.title.size() <= toc::kTitleWidth, "a package title fits its columns");
      Require(line.title.find('"') == std::string::npos, "a package title holds no quote");
      Require(line.volume.size() == 2 && line.volume.find('/') == std::string::npos,
              "a volume is two characters without '/'");
      Require(!line.paths.empty(), "a package line names a path");
      for (const std::string& path : line.paths)
        Require(authoring::PathFault(path).empty(), "an accepted path can stand in an entry line");
      if (line.kind == authoring::PackageKind::kRequired)
        Require(line.paths.size() == 1 && !authoring::TakesEverythingBelow(line.paths[0]) &&
                    line.exclusions.empty() && !line.continues,
                "a required line is one entry line");
      // One DIR/... path is enough; plain paths may stand beside it on the same line.
      if (!line.exclusions.empty())
        Require(std::any_of(line.paths.begin(), line.paths.end(), authoring::TakesEverythingBelow),
                "exclusions belong to a line with a DIR/... path");
      for (const authoring::Exclusion& exclusion : line.exclusions)
        Require(authoring::ExclusionFault(exclusion.pattern).empty(),
                "an accepted pattern is sound");
    }
  }
}

// Every path of the manifest and the directories above it, as a staging
// listing: each directory after what lies below it.
std::vector<authoring::StagedPath> Listing(const authoring::Manifest& manifest) {
  // Sets, because packages may name the same path or share parent directories, and the listing
  // should hold each path once.
  std::set<std::string> files, directories;
  for (const authoring::Module& module : manifest.modules)
    for (const authoring::PackageLine& line : module.packages)
      for (const std::string& path : line.paths) {
        std::string plain = path;
        // Cuts the "/..." off: "a/b/..." has 7 characters and becomes "a/b". A bare "..." has only
        // 3, so subtracting 4 would wrap around; it becomes empty and is skipped.
        if (authoring::TakesEverythingBelow(plain))
          plain = plain.size() > 3 ? plain.substr(0, plain.size() - 4) : "";
        if (plain.empty()) continue;
        files.insert(plain);
        // Adds each proper parent: "a/b/c" gives "a" and "a/b", but not "a/b/c" itself.
        for (std::size_t slash = plain.find('/'); slash != std::string::npos;
             slash = plain.find('/', slash + 1))
          directories.insert(plain.substr(0, slash));
      }
  std::vector<authoring::StagedPath> listing;
  // A path that also lies above another is listed only as a directory. With "a/..." and "a/b", "a"
  // is in both sets and "a/b" is the one file; with "a/..." alone, "a" is listed as a file.
  for (const std::string& file : files)
    if (directories.count(file) == 0) listing.push_back({file, false});
  // Deeper directories first, so that each comes after what lies below it.
  std::vector<std::string> ordered(directories.begin(), directories.end());
  // Depth is the number of slashes, so "a/b" comes before "a". Being stable, the sort keeps the
  // set's order among directories of equal depth.
  std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
  });
  for (const std::string& directory : ordered) listing.push_back({directory, true});
  return listing;
}

// Applies the patterns of the manifest and of all its package lines together to one listing, then
// compares LeaveOut's answer with one worked out here from ExclusionTakes alone. The collected
// pointers refer into `manifest`, which must stay unchanged meanwhile.
void CheckLeaveOut(const authoring::Manifest& manifest) {
  std::vector<const authoring::Exclusion*> exclusions;
  for (const authoring::Exclusion& exclusion : manifest.exclusions) exclusions.push_back(&exclusion);
  for (const authoring::Module& module : manifest.modules)
    for (const authoring::PackageLine& line : module.packages)
      for (const authoring::Exclusion& exclusion : line.exclusions) exclusions.push_back(&exclusion);
  if (exclusions.empty()) return;
  const std::vector<authoring::StagedPath> listing = Listing(manifest);
  // The checks below try paths against every pattern, so a large listing is skipped to bound the
  // time one input takes.
  if (listing.size() > 512) return;
  const authoring::Expansion expansion = authoring::LeaveOut(listing, exclusions);
  Require(expansion.kept.size() + expansion.left_out.size() == listing.size(),
          "leaving out keeps or leaves out every path once");
  // Only directories are gathered, since only they can have paths below them.
  std::set<std::string> taken;
  for (const authoring::StagedPath& staged : listing)
    if (staged.directory)
      for (const authoring::Exclusion* exclusion : exclusions)
        if (authoring::ExclusionTakes(exclusion->pattern, staged.path)) taken.insert(staged.path);
  // Looks at the parents and not the path itself: for "a/b/c" it tries "a" and "a/b". A path its
  // own pattern takes is therefore not under a taken directory for that reason alone.
  const auto under_taken = [&taken](const std::string& path) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
      if (taken.count(path.substr(0, slash)) != 0) return true;
    return false;
  };
  for (const authoring::StagedPath& kept : expansion.kept) {
    for (const authoring::Exclusion* exclusion : exclusions)
      Require(!authoring::ExclusionTakes(exclusion->pattern, kept.path),
              "no pattern takes a path that is kept");
    Require(!under_taken(kept.path), "no pattern takes a directory above a path that is kept");
  }
  for (const authoring::LeftOut& out : expansion.left_out) {
    // Has to come before the pattern is read through `by` further down.
    Require(out.by != nullptr, "a path left out names its pattern");
    Require(out.below_left_out == under_taken(out.path),
            "a path is marked below a directory left out exactly when it is");
    // Below a directory left out, the pattern need not match the path itself: if it takes "a",
    // then "a/b" goes too, even where the pattern does not take "a/b".
    Require(out.below_left_out || authoring::ExclusionTakes(out.by->pattern, out.path),
            "the pattern named takes the path left out");
  }
}

}  // namespace

// Each stage relies on the one before. The text is read twice to show that the result is stable,
// then faults are checked, and a faulty manifest ends there. An accepted one is checked for its
// limits, written out, read again and compared, and last has its exclusions applied.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzing::AsText(data, size);
  const authoring::Manifest manifest = Read(text);
  Require(Everything(Read(text)) == Everything(manifest), "a manifest reads the same twice");
  CheckFaults(manifest, text);
  if (!manifest.faults.empty()) return 0;

  CheckAccepted(manifest);
  const std::string written = Written(manifest);
  const authoring::Manifest again = Read(written);
  // Checked before the contents, so that a refusal of the written form is reported as such and not
  // as a difference.
  Require(again.faults.empty(), "a manifest written back is accepted");
  Require(Contents(again) == Contents(manifest), "a manifest written back reads the same");
  CheckLeaveOut(manifest);
  return 0;
}
