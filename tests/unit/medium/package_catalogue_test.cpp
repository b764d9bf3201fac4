/*
 * Checks how the lines of a table of contents are grouped into modules and packages, and how those
 * packages are numbered for the package question. Each test writes a small table into a scratch
 * directory, reads it back as a catalogue and reduces a module's packages to comparable shapes, so
 * that one assertion covers the order, flags, numbers and line counts together. The cases go from
 * an ordinary medium to interleaved modules, unknown flags, a gap in the module numbers and a
 * missing file.
 */
#include "medium/package_catalogue.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/scratch.h"
#include "support/toc_builder.h"

namespace installer {
namespace {

using testing_support::ScratchDir;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// One package as the tests look at it: title, required, number, answer
// number, how many lines.
struct Shape {
  std::string title;
  bool required;
  int number;
  int answer_number;
  std::size_t lines;
  // Lets EXPECT_EQ compare whole vectors of shapes, member by member, so a package too many or in
  // the wrong place fails as well.
  bool operator==(const Shape&) const = default;
};

// Keeps the catalogue's own order and reduces the lines to their count; a test that cares about a
// line's text looks at the package directly.
std::vector<Shape> ShapesOf(const CatalogueModule& module) {
  std::vector<Shape> shapes;
  for (const CataloguePackage& p : module.packages)
    shapes.push_back({p.title, p.required, p.number, p.answer_number, p.lines.size()});
  return shapes;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shape.
// Without it a failed comparison would print the raw bytes of each shape.
void PrintTo(const Shape& s, std::ostream* os) {
  *os << "{" << s.title << ", " << s.required << ", " << s.number << ", " << s.answer_number << ", "
      << s.lines << "}";
}

TEST(PackageCatalogueTest, TheWorkedExampleAsThePackageQuestionShowsIt) {
  ScratchDir medium;
  medium.Write("01.toc", TocTitle("Sample Software Distribution, Release 2") +
                             TocHeader(1, 'A', "Base tools") +
                             TocEntry(1, 'D', 'R', "Base tools directory", "02", 0, "tools") +
                             TocEntry(1, 'F', 'O', "Text editor", "02", 48213, "tools/edit") +
                             TocEntry(1, 'F', 'O', "Text editor", "02", 10240, "tools/edit.hlp") +
                             TocEntry(1, 'F', 'O', "File viewer", "03", 20000, "tools/view") +
                             TocHeader(2, ' ', "Sample data") +
                             TocEntry(2, 'F', 'O', "Sample maps", "03", 1048576, "data/maps.dat"));
  const std::optional<PackageCatalogue> catalogue = ReadPackageCatalogue(medium / "01.toc");
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->distribution_title, "Sample Software Distribution, Release 2");
  ASSERT_EQ(catalogue->modules.size(), 2u);
  const CatalogueModule& base = catalogue->modules[0];
  EXPECT_EQ(base.key, "01");
  EXPECT_EQ(base.title, "Base tools");
  EXPECT_TRUE(base.default_all);
  EXPECT_EQ(base.listed_count(), 2);
  // The 'R' line makes a required package, which has 0 for both numbers. The two adjacent "Text
  // editor" lines fold into package 1 with two lines, and "File viewer" follows as 2. That leaves
  // two listed packages out of three.
  EXPECT_EQ(ShapesOf(base), (std::vector<Shape>{{"Base tools directory", true, 0, 0, 1},
                                                {"Text editor", false, 1, 1, 2},
                                                {"File viewer", false, 2, 2, 1}}));
  // The path of an entry starts at column 80 of its line. substr throws if the line is shorter
  // than that, so this also checks that lines are kept whole and not trimmed.
  EXPECT_EQ(base.packages[1].lines[1].substr(80), "tools/edit.hlp");
  const CatalogueModule& data = catalogue->modules[1];
  EXPECT_EQ(data.title, "Sample data");
  // The blank in the second header, where the first has 'A', is what turns the default from all to
  // none.
  EXPECT_FALSE(data.default_all);
  // Numbering starts again at 1 in each module.
  EXPECT_EQ(ShapesOf(data), (std::vector<Shape>{{"Sample maps", false, 1, 1, 1}}));
}

TEST(PackageCatalogueTest, GroupingFollowsTheModuleFileOfTheDialogue) {
  ScratchDir medium;
  medium.Write("01.toc",
               TocTitle("D") + TocHeader(1, 'A', "  Padded title  ") +
                   // A continuation line before any package stands with the required software.
                   TocEntry(1, 'F', '*', "Orphan", "02", 0, "orphan") +
                   // Adjacent required lines of one title: one package.
                   TocEntry(1, 'F', 'R', "Runtime", "02", 0, "rt/a") +
                   TocEntry(1, 'F', 'R', "Runtime", "02", 0, "rt/b") +
                   TocEntry(1, 'F', 'O', "Editor", "02", 0, "ed") +
                   // Module 02 in between does not end module 01's package.
                   TocHeader(2, ' ', "Later") + TocEntry(2, 'F', 'O', "Maps", "03", 0, "maps") +
                   TocEntry(1, 'F', '*', "Editor help", "02", 0, "ed.hlp") +
                   // The same title apart from its twin: two packages.
                   TocEntry(1, 'F', 'O', "Viewer", "03", 0, "view") +
                   TocEntry(1, 'F', 'O', "Editor", "02", 0, "ed2") +
                   // A flag outside the format is listed, but no number takes it.
                   TocEntry(1, 'F', 'X', "Odd", "03", 0, "odd") +
                   TocEntry(1, 'F', 'O', "Last", "03", 0, "last") +
                   // Module 04 is never reached: there is no module 03.
                   TocHeader(4, 'A', "Unreached") + TocEntry(4, 'F', 'O', "Gone", "03", 0, "gone"));
  const std::optional<PackageCatalogue> catalogue = ReadPackageCatalogue(medium / "01.toc");
  ASSERT_TRUE(catalogue);
  // Modules are read in sequence from 01 and the first gap ends the catalogue, so 01 and 02 are
  // kept and 04 is not.
  ASSERT_EQ(catalogue->modules.size(), 2u);
  const CatalogueModule& first = catalogue->modules[0];
  EXPECT_EQ(first.title, "Padded title");
  // "Odd" takes place 4 in the list but has answer number 0, so the two counts part there: "Last"
  // is number 5 and is answered with 4. "Editor" has two lines because the '*' line "Editor help"
  // joins it across module 02. The later "Editor" is a package of its own, since "Viewer" stands
  // between them.
  EXPECT_EQ(ShapesOf(first), (std::vector<Shape>{{"Orphan", true, 0, 0, 1},
                                                 {"Runtime", true, 0, 0, 2},
                                                 {"Editor", false, 1, 1, 2},
                                                 {"Viewer", false, 2, 2, 1},
                                                 {"Editor", false, 3, 3, 1},
                                                 {"Odd", false, 4, 0, 1},
                                                 {"Last", false, 5, 4, 1}}));
  // Counts what is listed and not what can be answered, so "Odd" is included and the two required
  // packages are left out: 7 - 2 = 5.
  EXPECT_EQ(first.listed_count(), 5);
  EXPECT_EQ(catalogue->ModulesTitled("Later").size(), 1u);
  EXPECT_TRUE(catalogue->ModulesTitled("Unreached").empty());
}

TEST(PackageCatalogueTest, ModulesWithoutHeaderOrPackages) {
  ScratchDir medium;
  // Module 01's first line is no header: the default is "none" and the
  // module has no title to be named by.
  medium.Write("01.toc", TocTitle("D") + TocEntry(1, 'F', 'R', "Only", "02", 0, "only") +
                             TocHeader(2, 'A', "Empty"));
  const std::optional<PackageCatalogue> catalogue = ReadPackageCatalogue(medium / "01.toc");
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->modules.size(), 2u);
  EXPECT_EQ(catalogue->modules[0].title, "");
  EXPECT_FALSE(catalogue->modules[0].default_all);
  // The one package is required, so the module has software but nothing to list.
  EXPECT_EQ(catalogue->modules[0].listed_count(), 0);
  // A header without entries still makes a module; leaving it out would end the sequence early for
  // the modules after it.
  EXPECT_TRUE(catalogue->modules[1].packages.empty());
}

TEST(PackageCatalogueTest, UnreadableTableOfContents) {
  ScratchDir medium;
  // Cleared first, so that a value left by an earlier test cannot pass for the one expected below.
  errno = 0;
  EXPECT_FALSE(ReadPackageCatalogue(medium / "01.toc"));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace installer
