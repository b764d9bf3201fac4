/*
 * Checks the path from the text of a selection file to a choice for each module of the medium. The
 * text is parsed into lines, the lines are resolved against a catalogue into one choice per
 * module, and that choice then decides for each package whether it is taken. Parsing and resolving
 * both report errors as lists of messages, so the tests look at these lists before or beside the
 * choices. The same text resolves differently for an installation and for a removal, above all in
 * modules that it does not name. The tests share one sample catalogue, and choices are compared as
 * short words.
 */
#include "medium/selection_by_title.h"

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "support/toc_builder.h"

namespace installer {
namespace {

using testing_support::ScratchDir;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// Base tools (default all): required directory, Text editor (two lines),
// File viewer, and a package titled "none". Sample data (default none):
// Sample maps, Sample texts. Runtime (default none): required software only.
PackageCatalogue SampleCatalogue() {
  // The directory is local to this function, so the tests work on the returned catalogue alone and
  // do not go back to the file.
  ScratchDir medium;
  medium.Write("01.toc", TocTitle("Sample") + TocHeader(1, 'A', "Base tools") +
                             TocEntry(1, 'D', 'R', "Base tools directory", "02", 0, "tools") +
                             TocEntry(1, 'F', 'O', "Text editor", "02", 0, "tools/edit") +
                             TocEntry(1, 'F', 'O', "Text editor", "02", 0, "tools/edit.hlp") +
                             TocEntry(1, 'F', 'O', "File viewer", "03", 0, "tools/view") +
                             TocEntry(1, 'F', 'O', "none", "03", 0, "tools/none") +
                             TocHeader(2, ' ', "Sample data") +
                             TocEntry(2, 'F', 'O', "Sample maps", "03", 0, "data/maps") +
                             TocEntry(2, 'F', 'O', "Sample texts", "03", 0, "data/texts") +
                             TocHeader(3, ' ', "Runtime") +
                             TocEntry(3, 'F', 'R', "Runtime library", "03", 0, "lib/rt"));
  // The dereference needs the read to have succeeded, which holds as long as the text above is a
  // readable table of contents.
  return *ReadPackageCatalogue(medium / "01.toc");
}

// Turns a choice into one word, or into "numbers" and its list, so that the expected values of the
// tables below can be written as plain strings.
std::string Describe(const ModuleChoice& choice) {
  switch (choice.kind) {
    case ModuleChoice::Kind::kAll:
      return "all";
    case ModuleChoice::Kind::kNone:
      return "none";
    case ModuleChoice::Kind::kNothing:
      return "nothing";
    case ModuleChoice::Kind::kNumbers:
      break;
  }
  // An empty list gives just "numbers", which is a different result from "none": it stands for the
  // module's required software without any listed package.
  std::string numbers = "numbers";
  for (int n : choice.numbers) numbers += " " + std::to_string(n);
  return numbers;
}

TEST(SelectionByTitleTest, ChoicesResolveAsThePackageQuestionWouldBeAnswered) {
  const PackageCatalogue catalogue = SampleCatalogue();
  // In the case of several lines, "File viewer" is answer 2 and "Text editor" is 1, and the viewer
  // is named twice. The result is "numbers 1 2", so the list is sorted and free of repeats. "Base
  // tools" with "none" gives "numbers 3" because a package of that title exists and wins over the
  // keyword. "Runtime" stays "all" although its default is none, since it has no package to ask
  // about.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> choices;  // Base tools, Sample data, Runtime
  } cases[] = {
      {"nothing named: every default", "", {"all", "none", "all"}},
      {"comments and blank lines",
       "# a comment\n\n   \t \n#Base tools\tnone\n",
       {"all", "none", "all"}},
      {"one title", "Sample data\tSample maps\n", {"all", "numbers 1", "all"}},
      {"several lines add up, in any order, repeats harmless",
       "Base tools\tFile viewer\nSample data\tSample texts\nBase tools\tText editor\n"
       "Base tools\tFile viewer\n",
       {"numbers 1 2", "numbers 2", "all"}},
      {"keywords", "Base tools\tall\nSample data\tnone\n", {"all", "none", "all"}},
      {"a title equal to a keyword is the title",
       "Base tools\tnone\n",
       {"numbers 3", "none", "all"}},
      {"default with a title adds them up",
       "Sample data\tdefault\nSample data\tSample maps\n",
       {"all", "numbers 1", "all"}},
      {"default of a module whose default is all",
       "Base tools\tdefault\nBase tools\tFile viewer\n",
       {"all", "none", "all"}},
      {"required software alone", "Base tools\tBase tools directory\n", {"numbers", "none", "all"}},
      {"a module without a package to list is taken whole",
       "Runtime\tall\n",
       {"all", "none", "all"}},
      {"outer blanks, several tabs and CRLF",
       "  Sample data \t\t Sample maps \r\nBase tools\tall\r\n",
       {"all", "numbers 1", "all"}},
  };
  for (const auto& c : cases) {
    // "sel" is only the name that errors are reported under; no file of that name is read here.
    const ParsedSelection parsed = ParseSelection(c.text, "sel");
    // Compared with an empty list instead of tested with empty(), so that a failure prints the
    // unexpected messages.
    EXPECT_EQ(parsed.errors, std::vector<std::string>{}) << c.name;
    // Without a fourth argument the lines are resolved for an installation, where a module that is
    // not named falls back to its default.
    const ResolvedSelection resolved = ResolveSelection(catalogue, parsed.lines, "sel");
    EXPECT_EQ(resolved.errors, std::vector<std::string>{}) << c.name;
    std::vector<std::string> choices;
    for (const ModuleChoice& choice : resolved.modules) choices.push_back(Describe(choice));
    // The comparison covers the length too, so a module without a choice fails: there has to be
    // one per catalogue module, in catalogue order.
    EXPECT_EQ(choices, c.choices) << c.name;
  }
}

// A removal takes only what the lines name: a module they do not name, or
// name with none, gives nothing, even one without a package to list.
TEST(SelectionByTitleTest, ARemovalTakesOnlyWhatIsNamed) {
  const PackageCatalogue catalogue = SampleCatalogue();
  // "Sample data" with "Sample maps" leaves the other two modules at "nothing", where an
  // installation would give them "all". "Sample data" with "default" gives a bare "numbers": the
  // module's default is none, but it was named, so its required software is meant. "Runtime" has
  // no listed package and still becomes "all" once it is named.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> choices;  // Base tools, Sample data, Runtime
  } cases[] = {
      {"nothing named", "# only a comment\n", {"nothing", "nothing", "nothing"}},
      {"one package of one module", "Sample data\tSample maps\n",
       {"nothing", "numbers 1", "nothing"}},
      {"default of a module whose default is all", "Base tools\tdefault\n",
       {"all", "nothing", "nothing"}},
      {"default of a module whose default is none: its required software alone",
       "Sample data\tdefault\n", {"nothing", "numbers", "nothing"}},
      {"none", "Base tools\tnone\n", {"numbers 3", "nothing", "nothing"}},
      {"a module without a package to list, named", "Runtime\tall\n",
       {"nothing", "nothing", "all"}},
      {"a module without a package to list, given none", "Runtime\tnone\n",
       {"nothing", "nothing", "nothing"}},
  };
  for (const auto& c : cases) {
    const ParsedSelection parsed = ParseSelection(c.text, "sel");
    // The parsed lines carry no purpose of their own. The same parse serves both uses, and only
    // this argument changes how unnamed modules and "none" resolve.
    const ResolvedSelection resolved =
        ResolveSelection(catalogue, parsed.lines, "sel", SelectionUse::kRemoval);
    EXPECT_EQ(resolved.errors, std::vector<std::string>{}) << c.name;
    std::vector<std::string> choices;
    for (const ModuleChoice& choice : resolved.modules) choices.push_back(Describe(choice));
    EXPECT_EQ(choices, c.choices) << c.name;
  }
  const CatalogueModule& runtime = catalogue.modules[2];
  // kNothing refuses even the required package of a module that has nothing else. kNone would take
  // that package, which is why a removal needs a kind of its own.
  EXPECT_FALSE(Takes(runtime, {ModuleChoice::Kind::kNothing, {}}, runtime.packages[0]));
}

TEST(SelectionByTitleTest, ErrorsNameTheFileTheLineAndWhatThereIs) {
  const PackageCatalogue catalogue = SampleCatalogue();
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> errors;
  } cases[] = {
      {"no tab",
       "# x\nBase tools File viewer\n",
       {"sel:2: expected a module title, a tab, and a package title or one of all, none, "
        "default"}},
      {"nothing after the tab",
       "Base tools\t  \n",
       {"sel:1: expected a module title, a tab, and a package title or one of all, none, "
        "default"}},
      {"nothing before the tab",
       "\tall\n",
       {"sel:1: expected a module title, a tab, and a package title or one of all, none, "
        "default"}},
      {"unknown module",
       "\nBase Tools\tall\n",
       {"sel:2: no module \"Base Tools\" on the medium; its modules are: \"Base tools\", "
        "\"Sample data\", \"Runtime\""}},
      {"unknown package",
       "Sample data\tSample\n",
       {"sel:1: module \"Sample data\" has no package \"Sample\"; its packages are: "
        "\"Sample maps\", \"Sample texts\""}},
      {"all with a title",
       "Base tools\tall\nBase tools\tFile viewer\n",
       {"sel:2: module \"Base tools\" is given \"File viewer\" here and \"all\" at line 1; "
        "\"all\" and \"none\" stand alone"}},
      {"none with default",
       "Sample data\tdefault\nSample data\tnone\n",
       {"sel:2: module \"Sample data\" is given \"none\" here and \"default\" at line 1; "
        "\"all\" and \"none\" stand alone"}},
      {"all with none",
       "Sample data\tnone\nSample data\tall\n",
       {"sel:2: module \"Sample data\" is given \"all\" here and \"none\" at line 1; "
        "\"all\" and \"none\" stand alone"}},
      {"every error is named",
       "Nope\tall\nSample data\tNope\n",
       {"sel:1: no module \"Nope\" on the medium; its modules are: \"Base tools\", "
        "\"Sample data\", \"Runtime\"",
        "sel:2: module \"Sample data\" has no package \"Nope\"; its packages are: "
        "\"Sample maps\", \"Sample texts\""}},
  };
  for (const auto& c : cases) {
    const ParsedSelection parsed = ParseSelection(c.text, "sel");
    // Resolving goes on with whatever lines parsed, even if others were refused, so that the user
    // could see the errors of both steps at once.
    const ResolvedSelection resolved = ResolveSelection(catalogue, parsed.lines, "sel");
    // Parse errors go first and resolve errors after them. Each case expects the exact texts in
    // this order, so a duplicate or an additional message fails too.
    std::vector<std::string> errors = parsed.errors;
    errors.insert(errors.end(), resolved.errors.begin(), resolved.errors.end());
    EXPECT_EQ(errors, c.errors) << c.name;
  }
}

TEST(SelectionByTitleTest, TitlesThatCannotBeToldApartOrTaken) {
  ScratchDir medium;
  // Two modules share the title "Tools", so that title is ambiguous. "Solo" is unique, but it
  // holds a package with an unknown flag and two packages titled "Twin" with another one between
  // them, which keeps them from becoming one package.
  medium.Write(
      "01.toc",
      TocTitle("D") + TocHeader(1, 'A', "Tools") + TocEntry(1, 'F', 'X', "Odd", "02", 0, "odd") +
          TocEntry(1, 'F', 'O', "Twin", "02", 0, "a") +
          TocEntry(1, 'F', 'O', "Other", "02", 0, "b") +
          TocEntry(1, 'F', 'O', "Twin", "02", 0, "c") + TocHeader(2, 'A', "Tools") +
          TocEntry(2, 'F', 'O', "X", "02", 0, "x") + TocHeader(3, 'A', "Solo") +
          TocEntry(3, 'F', 'X', "Odd", "02", 0, "o") + TocEntry(3, 'F', 'O', "Twin", "02", 0, "d") +
          TocEntry(3, 'F', 'O', "Other", "02", 0, "e") +
          TocEntry(3, 'F', 'O', "Twin", "02", 0, "f"));
  const PackageCatalogue catalogue = *ReadPackageCatalogue(medium / "01.toc");
  // The first two lines are each refused for their own reason, while the third has to resolve in
  // spite of them.
  const ParsedSelection parsed = ParseSelection("Tools\tall\nSolo\tOdd\nSolo\tTwin\n", "f");
  const ResolvedSelection resolved = ResolveSelection(catalogue, parsed.lines, "f");
  // An ASSERT, because the next lines index into the list.
  ASSERT_EQ(resolved.errors.size(), 2u);
  EXPECT_EQ(resolved.errors[0],
            "f:1: the module title \"Tools\" names more than one module: 01 02");
  EXPECT_EQ(resolved.errors[1],
            "f:2: package \"Odd\" of module \"Solo\" has a package flag outside the format; "
            "only \"all\" takes it");
  // A title that two packages of the module carry takes both.
  EXPECT_EQ(Describe(resolved.modules[2]), "numbers 1 3");
}

TEST(SelectionByTitleTest, TakesTellsWhichPackagesAChoiceTakes) {
  const PackageCatalogue catalogue = SampleCatalogue();
  const CatalogueModule& base = catalogue.modules[0];
  const CatalogueModule& runtime = catalogue.modules[2];
  // Answer number 2 is "File viewer" in the sample catalogue.
  const ModuleChoice viewer{ModuleChoice::Kind::kNumbers, {2}};
  std::vector<bool> taken;
  for (const CataloguePackage& package : base.packages)
    taken.push_back(Takes(base, viewer, package));
  // In catalogue order: the required directory comes along with any numbered choice, "Text editor"
  // (1) is left out, "File viewer" (2) is taken, and the package titled "none" (3) is left out.
  EXPECT_EQ(taken, (std::vector<bool>{true, false, true, false}));
  // In a module that has listed packages, kNone leaves out the required software as well. A choice
  // of numbers with an empty list is what takes it alone.
  EXPECT_FALSE(Takes(base, {ModuleChoice::Kind::kNone, {}}, base.packages[0]));
  EXPECT_TRUE(Takes(base, {ModuleChoice::Kind::kAll, {}}, base.packages[1]));
  // Required software alone: no question, everything taken.
  EXPECT_TRUE(Takes(runtime, {ModuleChoice::Kind::kNone, {}}, runtime.packages[0]));
}

TEST(SelectionByTitleTest, ReadsAFileWholeAndRefusesWhatCannotBeRead) {
  ScratchDir dir;
  dir.Write("sel", "Base tools\tall\n");
  // The text comes back unchanged, final newline included, as ParseSelection counts lines in it.
  EXPECT_EQ(ReadSelectionText(dir / "sel"), "Base tools\tall\n");
  errno = 0;
  EXPECT_FALSE(ReadSelectionText(dir / "missing"));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  // A directory can be opened for reading on Linux and fails only when it is read, so this case
  // covers an error that comes after a successful open.
  EXPECT_FALSE(ReadSelectionText(dir.path()));
  EXPECT_EQ(errno, EISDIR);
  // One byte over 1 MiB (1048577 bytes), the smallest size that has to be refused if the limit is
  // 1 MiB. The content would be a plain comment, so only the size can be the reason.
  dir.Write("big", std::string((1 << 20) + 1, '#'));
  errno = 0;
  EXPECT_FALSE(ReadSelectionText(dir / "big"));
  EXPECT_EQ(errno, EFBIG);
  // "-" is shown to the user as standard input; another path is shown as it was given.
  EXPECT_EQ(SelectionFileName("-"), "standard input");
  EXPECT_EQ(SelectionFileName("a/sel"), "a/sel");
}

}  // namespace
}  // namespace installer
