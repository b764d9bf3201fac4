/*
 * Reads a manifest line by line and gathers the faults instead of stopping at the first.
 * ReadManifest feeds a Parser, whose Directive hands each line to a handler by its first word; a
 * handler gives up through Fail, and Line turns the exception into a recorded fault. The handlers
 * share the line number, the last module opened and above_, which tells an exclude line what
 * stands over it, so the order of the lines carries meaning. ParseManifest is the strict form: it
 * throws all faults joined into one error.
 */
#include "authoring/manifest.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "authoring/authoring_error.h"
#include "authoring/manifest_words.h"
#include "medium/member_path.h"
#include "medium/toc_format.h"

namespace installer::authoring {

namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Two titles name the same package to the installer when their 54 columns
// agree, trailing blanks included.
bool SameColumns(const std::string& a, const std::string& b) {
  std::string pa = a, pb = b;
  // Padding makes "Tools" and "Tools " equal. resize would also cut a longer title, but Package
  // refuses those before it compares.
  pa.resize(toc::kTitleWidth, ' ');
  pb.resize(toc::kTitleWidth, ' ');
  return pa == pb;
}

class Parser {
 public:
  explicit Parser(const std::string& file_name) : file_(file_name) {}

  // Reads one line; a fault is kept, and the next line is read all the same.
  void Line(std::string_view text) {
    // Counted before anything is parsed, so the first line is 1 and blank lines and comments count
    // too.
    ++number_;
    try {
      Directive(text);
    } catch (const AuthoringError& fault) {
      manifest_.faults.push_back({number_, fault.what()});
    }
  }

  Manifest Finish() {
    if (!title_line_)
      manifest_.faults.push_back(
          {ManifestFault::kWholeFile, FileError(file_, "no title line (title TEXT)").what()});
    // The manifest is moved out, so this is the last call on a parser.
    return std::move(manifest_);
  }

 private:
  // What the directive before is, for an exclude line: an optional line
  // with a "DIR/..." path (or an exclude line below one), or a faulty
  // optional line.
  enum class Above { kOther, kOptionalLine, kFaultyOptionalLine };

  void Directive(std::string_view text) {
    // A NUL would cut the path short on its way to the archive.
    if (text.find('\0') != std::string_view::npos) Fail("a NUL byte; a manifest is text");
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() == '#') return;
    const std::size_t blank = trimmed.find_first_of(" \t");
    const std::string_view directive = trimmed.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(blank));
    // Blank lines and comments have returned by now and leave above_ alone. A directive that gets
    // here resets it, and only Package and Exclude set it again, so an exclude line under a
    // required line finds kOther and is refused.
    const Above above = above_;
    above_ = Above::kOther;
    if (directive == "exclude") return Exclude(rest, above);
    if (directive == "title") return Title(rest);
    if (directive == "module") return ModuleLine(rest);
    if (directive == "required") return Package(PackageKind::kRequired, rest);
    if (directive == "optional") return Package(PackageKind::kOptional, rest);
    Fail("unknown directive " + Quoted(directive) +
         "; expected title, module, required, optional or exclude");
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw LineError(file_, number_, message);
  }

  // An exclude line: before the first module, for every "DIR/..." path;
  // else for those of the optional line right above it (exclude lines,
  // blank lines and comments between them).
  void Exclude(std::string_view rest, Above above) {
    std::vector<Exclusion>* exclusions = &manifest_.exclusions;
    if (!manifest_.modules.empty()) {
      // The line it belongs to is named as faulty already.
      if (above == Above::kFaultyOptionalLine) {
        // Put back after the reset in Directive, so that further exclude lines below the same
        // faulty line stay silent too.
        above_ = above;
        return;
      }
      if (above != Above::kOptionalLine)
        Fail(
            "an exclude line belongs right below an optional line with a DIR/... path, or "
            "before the first module line for every such path");
      // kOptionalLine is set only once Package has stored its line, so back() exists and is the
      // line this exclude belongs to.
      exclusions = &manifest_.modules.back().packages.back().exclusions;
    }
    std::vector<Word> words;
    try {
      words = SplitWords(rest);
    } catch (const std::invalid_argument& fault) {
      Fail(fault.what());
    }
    if (words.empty()) Fail("no pattern after exclude");
    // All patterns are checked before one is stored, so a faulty exclude line adds none.
    for (const Word& word : words) {
      const std::string fault = ExclusionFault(word.text);
      if (!fault.empty()) Fail(fault);
    }
    for (Word& word : words) exclusions->push_back({number_, std::move(word.text)});
    // Lets the next exclude line join the same package line. Before the first module no such mark
    // is needed, since the list for the whole manifest is chosen there.
    if (!manifest_.modules.empty()) above_ = Above::kOptionalLine;
  }

  void Title(std::string_view text) {
    if (title_line_)
      Fail("a second title line (the first is line " + std::to_string(*title_line_) + ")");
    // Set before the length check, so that Finish does not also report a title that is too long as
    // missing.
    title_line_ = number_;
    if (text.size() > toc::kMaxDistributionTitle)
      Fail("the distribution title is " + std::to_string(text.size()) +
           " characters long; at most " + std::to_string(toc::kMaxDistributionTitle) +
           " fit on the title line");
    manifest_.title = text;
  }

  void ModuleLine(std::string_view text) {
    if (manifest_.modules.size() == static_cast<std::size_t>(toc::kMaxModules))
      Fail("more than " + std::to_string(toc::kMaxModules) +
           " modules; module numbers have two digits");
    // A faulty module line still opens a module, so that the package lines
    // below it are read as its own.
    manifest_.modules.emplace_back();
    Module& module = manifest_.modules.back();
    module.line = number_;
    // Directive has trimmed the text, so the answer stands at its very end. "Tools [all]" loses
    // five characters here, and the Trim below takes the blank left behind, giving "Tools".
    if (text.ends_with("[all]")) {
      module.default_all = true;
      text.remove_suffix(5);
    } else if (text.ends_with("[none]")) {
      text.remove_suffix(6);
    } else {
      Fail("a module line ends with [all] or [none], the default answer of its package question");
    }
    module.title = Trim(text);
    // A selection file splits its lines at the first tab.
    if (module.title.find('\t') != std::string::npos)
      Fail("the module title " + Quoted(module.title) +
           " holds a tab; a selection file (install --selection, checkmedium --selection) ends "
           "a module title at its first tab, so it could never name this module");
    if (module.title.size() > toc::kMaxModuleTitle)
      Fail("the module title is " + std::to_string(module.title.size()) +
           " characters long; at most " + std::to_string(toc::kMaxModuleTitle) + " fit");
  }

  // The words after the directive: the title, the volume, the paths.
  void Package(PackageKind kind, std::string_view rest) {
    // Set first, so that whichever Fail below ends the line, the exclude lines under it in a
    // module bring no faults of their own; only a line read to its end replaces the mark.
    if (kind == PackageKind::kOptional) above_ = Above::kFaultyOptionalLine;
    if (manifest_.modules.empty()) Fail("a package line before the first module line");
    std::vector<Word> words;
    try {
      words = SplitWords(rest);
    } catch (const std::invalid_argument& fault) {
      Fail(fault.what());
    }
    if (words.empty() || !words[0].quoted) Fail("the package title must follow in double quotes");
    PackageLine line;
    line.line = number_;
    line.kind = kind;
    line.title = words[0].text;
    if (line.title.size() > toc::kTitleWidth)
      Fail("the package title " + Quoted(line.title) + " is " + std::to_string(line.title.size()) +
           " characters long; at most " + std::to_string(toc::kTitleWidth) + " fit");
    if (words.size() < 2 || words[1].quoted || !words[1].text.ends_with(':'))
      Fail("the archive volume and a colon (as in 02:) must follow the title");
    // From `optional "Tools" 02: bin/tool` the second word is "02:", which gives the volume "02";
    // the paths start at the third word.
    line.volume = words[1].text.substr(0, words[1].text.size() - 1);
    if (line.volume.size() != 2)
      Fail("the archive volume " + Quoted(line.volume) + " is not two characters");
    if (line.volume.find('/') != std::string::npos)
      Fail("the archive volume " + Quoted(line.volume) + " holds a '/'");
    if (words.size() < 3) Fail("no path after the archive volume");
    for (std::size_t i = 2; i < words.size(); ++i) {
      const std::string fault = PathFault(words[i].text);
      if (!fault.empty()) Fail(fault);
      line.paths.push_back(words[i].text);
    }
    // Checked before the line is stored, so the last package CheckRequired sees is the line above,
    // not this one.
    if (kind == PackageKind::kRequired) CheckRequired(line);
    const std::vector<PackageLine>& packages = manifest_.modules.back().packages;
    // Only the line right before in the same module counts: two adjacent optional lines titled
    // "Tools" make one package, while a required line or a new module between them starts afresh.
    line.continues = kind == PackageKind::kOptional && !packages.empty() &&
                     packages.back().kind == PackageKind::kOptional &&
                     SameColumns(packages.back().title, line.title);
    // One path that takes everything below a directory is enough to allow exclude lines under this
    // line, whatever its other paths are.
    above_ = kind == PackageKind::kOptional &&
                     std::any_of(line.paths.begin(), line.paths.end(), TakesEverythingBelow)
                 ? Above::kOptionalLine
                 : Above::kOther;
    // Reached only without a fault, so a faulty line is never stored and the next one is compared
    // with the last good line.
    manifest_.modules.back().packages.push_back(std::move(line));
  }

  // A required package is one entry line: the installer would read a
  // further path, or an adjacent required line of the same title, as a
  // continuation line.
  void CheckRequired(const PackageLine& line) const {
    const std::string& path = line.paths.front();
    if (TakesEverythingBelow(path))
      Fail("a required line names one path, so '" + path +
           "' (everything below a directory) belongs on an optional line");
    if (line.paths.size() > 1)
      Fail(
          "a required line names one path; give each further path a required line "
          "with a title of its own");
    const std::vector<PackageLine>& packages = manifest_.modules.back().packages;
    if (!packages.empty() && packages.back().kind == PackageKind::kRequired &&
        packages.back().paths.size() == 1 && SameColumns(packages.back().title, line.title))
      Fail(
          "a required line with the same title as the required line above it; "
          "adjacent required lines need titles of their own");
  }

  // A reference, so the name given to the constructor must outlive the parser; ReadManifest keeps
  // both within one call.
  const std::string& file_;
  int number_ = 0;
  std::optional<int> title_line_;
  Above above_ = Above::kOther;
  Manifest manifest_;
};

}  // namespace

bool TakesEverythingBelow(const std::string& path) {
  // The marker must be the whole path or a whole last component; a file name that merely ends in
  // the same characters does not count.
  return path == kEverythingBelow || path.ends_with("/" + std::string(kEverythingBelow));
}

std::string PathFault(const std::string& path) {
  const std::string quoted = Quoted(path);
  // An empty result means no fault. This test comes first because front() below needs at least one
  // character.
  if (path.empty()) return "an empty path";
  if (path.find_first_of(" \t") != std::string::npos)
    return "the path " + quoted +
           " holds a blank or tab, which ends a path in the table of contents";
  if (path.size() > toc::kMaxPathLength)
    return "the path " + quoted + " is " + std::to_string(path.size()) +
           " characters long; at most " + std::to_string(toc::kMaxPathLength) + " fit";
  if (path.front() == '/')
    return "the path " + quoted + " is absolute; paths are relative to the install directory";
  if (IsInstallersOwnName(path))
    return "the path " + quoted + " lies in a name the installer keeps for itself (" +
           std::string(kInstallerDirectoryName) + ", " + std::string(kStagingPrefix) + "...)";
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // Cuts out the text between two slashes, or up to the end after the last one. "a//b" and "a/"
    // both yield an empty component and are refused, while "..." is neither "." nor ".." and
    // passes.
    const std::string_view component = std::string_view(path).substr(
        start, slash == std::string::npos ? std::string::npos : slash - start);
    if (component == "..") return "the path " + quoted + " climbs out with '..'";
    if (component.empty() || component == ".")
      return "the path " + quoted + " has an empty or '.' component";
    if (slash == std::string::npos) return "";
    start = slash + 1;
  }
}

Manifest ReadManifest(std::istream& text, const std::string& file_name) {
  Parser parser(file_name);
  std::string line;
  while (std::getline(text, line)) parser.Line(line);
  return parser.Finish();
}

Manifest ParseManifest(std::istream& text, const std::string& file_name) {
  Manifest manifest = ReadManifest(text, file_name);
  // With a single fault the error text is that fault's own; with several, each stands on a line of
  // its own.
  if (!manifest.faults.empty()) throw FaultsError(manifest.faults);
  return manifest;
}

AuthoringError FaultsError(std::vector<ManifestFault> faults) {
  // Stable, so faults with the same line number keep the order they were found in. The list is
  // taken by value, and the caller's own order is untouched.
  std::stable_sort(faults.begin(), faults.end(),
                   [](const ManifestFault& a, const ManifestFault& b) { return a.line < b.line; });
  std::string text;
  for (const ManifestFault& fault : faults) text += (text.empty() ? "" : "\n") + fault.text;
  return AuthoringError(text);
}

}  // namespace installer::authoring
