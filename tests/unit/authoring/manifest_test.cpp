/*
 * Checks what the manifest reader makes of a manifest's text: the modules, package lines and
 * exclude patterns it stores with their line numbers, and the exact message for each fault. Most
 * tests go through ParseManifest, which throws on a faulty manifest; the exclude test calls
 * ReadManifest instead, which returns its faults in a list. Each text is fed from a string stream,
 * so line numbers in the expectations are counted by hand from the literals and shift when a line
 * is added to one.
 */
#include "authoring/manifest.h"

#include <gtest/gtest.h>

#include <sstream>

#include "authoring/authoring_error.h"

namespace installer::authoring {
namespace {

// The name given here is what messages begin with, which is why refusals below read
// "m.manifest:LINE: ...". No file of that name is opened, as the text comes from the stream.
Manifest Parse(const std::string& text) {
  std::istringstream in(text);
  return ParseManifest(in, "m.manifest");
}

// The message of the refusal of `text`, or "accepted".
std::string Refusal(const std::string& text) {
  // The parsed manifest is dropped; only whether an AuthoringError comes, and its text, matters
  // here.
  try {
    Parse(text);
  } catch (const AuthoringError& fault) {
    return fault.what();
  }
  return "accepted";
}

TEST(ManifestTest, ReadsModulesPackagesAndTheirLines) {
  // Mixes blanks, tabs, indentation, comments and an empty line to show that the spacing between
  // words does not matter, while spacing inside quotes does.
  const Manifest manifest = Parse(
      "# comment\n"
      "title   Sample Software Distribution, Release 2  \n"
      "\n"
      "module Base tools [all]\n"
      "  required \"Base tools directory\" 02: tools\n"
      "\toptional \"Text editor\"\t02:  tools/edit \"tools/edit.hlp\"\n"
      "   # indented comment\n"
      "module   Sample \"data\" [none]\n"
      "  optional \"  Sample maps\" a-: data/maps.dat\n");
  // The blanks around the title are trimmed, those between its words stay.
  EXPECT_EQ(manifest.title, "Sample Software Distribution, Release 2");
  // ASSERT rather than EXPECT, because the lines below index into the vector and must not run when
  // it is shorter.
  ASSERT_EQ(manifest.modules.size(), 2u);
  const Module& base = manifest.modules[0];
  EXPECT_EQ(base.line, 4);
  EXPECT_EQ(base.title, "Base tools");
  EXPECT_TRUE(base.default_all);
  ASSERT_EQ(base.packages.size(), 2u);
  EXPECT_EQ(base.packages[0].line, 5);
  EXPECT_EQ(base.packages[0].kind, PackageKind::kRequired);
  EXPECT_EQ(base.packages[0].title, "Base tools directory");
  // The colon only ends the volume in the manifest and is not stored.
  EXPECT_EQ(base.packages[0].volume, "02");
  EXPECT_EQ(base.packages[0].paths, std::vector<std::string>{"tools"});
  EXPECT_EQ(base.packages[1].kind, PackageKind::kOptional);
  // A path may be quoted like a title; the quotes are removed, and both paths stay in one package
  // line in the order written.
  EXPECT_EQ(base.packages[1].paths, (std::vector<std::string>{"tools/edit", "tools/edit.hlp"}));
  const Module& data = manifest.modules[1];
  // A module title is not quoted but runs up to the closing [all] or [none], so double quotes
  // within it are part of the title.
  EXPECT_EQ(data.title, "Sample \"data\"");
  EXPECT_FALSE(data.default_all);
  // Leading blanks inside the quotes belong to the package title and are kept, unlike those around
  // the distribution title.
  EXPECT_EQ(data.packages[0].title, "  Sample maps");
  // A volume need not be a number: two characters without a '/' will do.
  EXPECT_EQ(data.packages[0].volume, "a-");
}

// Adjacent optional lines of one title are one package to the installer:
// the way a package spans volumes. Required lines of one title that are
// apart, or that follow an optional line, are no continuation.
TEST(ManifestTest, AcceptsRepeatedTitlesWhereTheInstallerKeepsThemApart) {
  // The required "Maps" follows an optional line of the same title, and the two "Dir" lines have
  // "X" between them, so neither pair is two adjacent required lines, which the table of refusals
  // below rejects.
  const Manifest manifest = Parse(
      "title T\nmodule M [none]\n"
      "optional \"Maps\" 02: a\n"
      "optional \"Maps\" 03: b c\n"
      "required \"Maps\" 02: d\n"
      "required \"Dir\" 02: e\n"
      "optional \"X\" 02: f\n"
      "required \"Dir\" 02: g\n");
  // The two adjacent optional "Maps" lines are not merged here; each of the six lines keeps its
  // own entry.
  EXPECT_EQ(manifest.modules[0].packages.size(), 6u);
}

TEST(ManifestTest, HoldsNinetyNineModules) {
  std::string text = "title T\n";
  // Modules may share a title and have no package lines, so only their number is tested.
  for (int i = 0; i < 99; ++i) text += "module M [all]\n";
  EXPECT_EQ(Parse(text).modules.size(), 99u);
  EXPECT_EQ(Refusal(text + "module M [all]\n"),
            "m.manifest:101: more than 99 modules; module numbers have two digits");
}

TEST(ManifestTest, RefusesWhatTheTableOfContentsCannotHoldNamingTheLine) {
  const std::string head = "title T\nmodule M [all]\n";  // lines 1 and 2
  // One character over the limit of 430. The other length cases also exceed their limits by one:
  // 55 against 54, 508 against 507 and 504 against 503.
  const std::string long_path(431, 'p');
  // Each case is a whole manifest with one fault. The text is a std::string because one case holds
  // a NUL: its literal is given the length 26, counting the NUL and the newline, as without it the
  // string would end at the NUL and the case would test an ordinary line.
  const struct {
    std::string text;
    std::string message;  // after "m.manifest:"
  } cases[] = {
      {head + "optional \"" + std::string(55, 'x') + "\" 02: a\n",
       "3: the package title '" + std::string(55, 'x') + "' is 55 characters long; at most 54 fit"},
      {head + "optional \"Editor\" 02: \"my file\"\n",
       "3: the path 'my file' holds a blank or tab, which ends a path in the table of contents"},
      {head + "optional \"Editor\" 02: \"my\tfile\"\n",
       "3: the path 'my\tfile' holds a blank or tab, which ends a path in the table of contents"},
      {head + "optional \"Editor\" 02: " + long_path + "\n",
       "3: the path '" + long_path + "' is 431 characters long; at most 430 fit"},
      {head + "optional \"Editor\" 02: /etc/passwd\n",
       "3: the path '/etc/passwd' is absolute; paths are relative to the install directory"},
      {head + "optional \"Editor\" 02: a ../up\n", "3: the path '../up' climbs out with '..'"},
      {head + "optional \"Editor\" 02: a/../../up\n",
       "3: the path 'a/../../up' climbs out with '..'"},
      {head + "optional \"Editor\" 02: tools/\n",
       "3: the path 'tools/' has an empty or '.' component"},
      {head + "optional \"Editor\" 02: ./tools\n",
       "3: the path './tools' has an empty or '.' component"},
      {head + "optional \"Editor\" 02: \"\"\n", "3: an empty path"},
      {head + "optional \"Editor\" 2: a\n", "3: the archive volume '2' is not two characters"},
      {head + "optional \"Editor\" 002: a\n", "3: the archive volume '002' is not two characters"},
      {head + "optional \"Editor\" a/: a\n", "3: the archive volume 'a/' holds a '/'"},
      {head + "optional \"Editor\" 02 a\n",
       "3: the archive volume and a colon (as in 02:) must follow the title"},
      {head + "optional \"Editor\" 02:\n", "3: no path after the archive volume"},
      {head + "optional Editor 02: a\n", "3: the package title must follow in double quotes"},
      {head + "optional \"Editor 02: a\n", "3: a double quote is not closed"},
      {head + "optional \"Editor\"02: a\n",
       "3: a closing double quote must be followed by a blank"},
      {head + "required \"Tools\" 02: tools tools/edit\n",
       "3: a required line names one path; give each further path a required line with a "
       "title of its own"},
      {head + "required \"Tools\" 02: tools\nrequired \"Tools\" 03: more\n",
       "4: a required line with the same title as the required line above it; adjacent "
       "required lines need titles of their own"},
      {"title T\noptional \"Editor\" 02: a\n", "2: a package line before the first module line"},
      {head + "module Data\n",
       "3: a module line ends with [all] or [none], the default answer of its package "
       "question"},
      {head + "package \"Editor\" 02: a\n",
       "3: unknown directive 'package'; expected title, module, required, optional or exclude"},
      {head + "title U\n", "3: a second title line (the first is line 1)"},
      {"title " + std::string(508, 'x') + "\n",
       "1: the distribution title is 508 characters long; at most 507 fit on the title line"},
      {"title T\nmodule " + std::string(504, 'x') + " [all]\n",
       "2: the module title is 504 characters long; at most 503 fit"},
      // A selection file ends a module title at its first tab.
      {"title T\nmodule Base\ttools [all]\n",
       "2: the module title 'Base\ttools' holds a tab; a selection file (install --selection, "
       "checkmedium --selection) ends a module title at its first tab, so it could never name "
       "this module"},
      // A NUL would cut the path "a" short and leave "b" as a stray member.
      {head + std::string("optional \"Editor\" 02: a\0b\n", 26),
       "3: a NUL byte; a manifest is text"},
      {head + "required \"Tools\" 02: tools/...\n",
       "3: a required line names one path, so 'tools/...' (everything below a directory) "
       "belongs on an optional line"},
      {head + "required \"All\" 02: ...\n",
       "3: a required line names one path, so '...' (everything below a directory) "
       "belongs on an optional line"},
      // An exclude line belongs below an optional line with a DIR/... path,
      // or before every module.
      {head + "exclude *~\n",
       "3: an exclude line belongs right below an optional line with a DIR/... path, or "
       "before the first module line for every such path"},
      {head + "required \"Tools\" 02: tools\nexclude *~\n",
       "4: an exclude line belongs right below an optional line with a DIR/... path, or "
       "before the first module line for every such path"},
      {head + "optional \"Editor\" 02: tools/edit\nexclude *~\n",
       "4: an exclude line belongs right below an optional line with a DIR/... path, or "
       "before the first module line for every such path"},
      {head + "optional \"Docs\" 02: doc/...\nmodule N [all]\nexclude *~\n",
       "5: an exclude line belongs right below an optional line with a DIR/... path, or "
       "before the first module line for every such path"},
      {head + "optional \"Docs\" 02: doc/...\nexclude\n", "4: no pattern after exclude"},
      {"title T\nexclude \"\"\n", "2: an empty exclude pattern"},
      {"title T\nexclude /doc/x\n",
       "2: the exclude pattern '/doc/x' begins with '/'; a pattern with a '/' is matched from "
       "the top of the staging tree"},
      {"title T\nexclude build/\n",
       "2: the exclude pattern 'build/' ends with '/'; a pattern names files, links and "
       "directories alike"},
  };
  // The whole message is compared, so a further fault reported for the same text would fail the
  // case as well.
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.text), "m.manifest:" + c.message) << c.text;
}

// Exclude lines before the first module hold for every line; those below
// an optional line (comments and blank lines between) for that line alone.
// An exclude line below a faulty optional line adds no fault of its own.
TEST(ManifestTest, ExcludeLinesBelongToTheManifestOrToTheLineAbove) {
  // Line numbers for the expectations below: the first exclude line is 2, the "Docs" lines are 4
  // and 9, and the exclude lines between them are 7 and 8.
  std::istringstream in(
      "title T\n"
      "exclude *~ \"old notes.rst\"\n"
      "module M [all]\n"
      "optional \"Docs\" 02: doc/...\n"
      "# build leftovers\n"
      "\n"
      "exclude build \"doc/*/[ab]*.o\"\n"
      "exclude \\*\n"
      "optional \"Docs\" 03: man/...\n");
  const Manifest manifest = ReadManifest(in, "m.manifest");
  // The streamed text is evaluated only when the assertion fails, that is when there is a first
  // fault, so front() is never called on an empty list.
  ASSERT_TRUE(manifest.faults.empty()) << manifest.faults.front().text;
  // Joins line number and pattern into one string, so a single comparison covers the values, their
  // lines and their order.
  const auto patterns = [](const std::vector<Exclusion>& exclusions) {
    std::vector<std::string> out;
    for (const Exclusion& e : exclusions) out.push_back(std::to_string(e.line) + " " + e.pattern);
    return out;
  };
  // Two patterns on one line become two exclusions with the same line number, and the quotes
  // around the one with blanks are gone.
  EXPECT_EQ(patterns(manifest.exclusions), (std::vector<std::string>{"2 *~", "2 old notes.rst"}));
  const std::vector<PackageLine>& lines = manifest.modules.at(0).packages;
  // The backslash stays in the stored pattern; it is ExclusionTakes that reads "\*" as a literal
  // '*'.
  EXPECT_EQ(patterns(lines.at(0).exclusions),
            (std::vector<std::string>{"7 build", "7 doc/*/[ab]*.o", "8 \\*"}));
  // Neither the patterns of the optional line before it nor those of the whole manifest are copied
  // into this line.
  EXPECT_TRUE(lines.at(1).exclusions.empty());

  std::istringstream faulty("title T\nmodule M [all]\noptional \"Docs\" 2: doc/...\nexclude *~\n");
  const Manifest refused = ReadManifest(faulty, "m.manifest");
  ASSERT_EQ(refused.faults.size(), 1u);
  EXPECT_EQ(refused.faults[0].line, 3);
}

TEST(ManifestTest, RefusesAManifestWithoutTitle) {
  // No single line is at fault when the title is absent, so the message carries the manifest's
  // name without a line number.
  EXPECT_EQ(Refusal("module M [all]\n"), "m.manifest: no title line (title TEXT)");
}

}  // namespace
}  // namespace installer::authoring
