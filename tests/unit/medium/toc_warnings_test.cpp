// What a table of contents makes the installer hide or take away: the
// packages the selection summary leaves out, and the paths that removing
// one package takes from another.
#include "medium/toc_warnings.h"

#include <gtest/gtest.h>

#include "medium/toc_lines.h"
#include "support/toc_builder.h"

namespace installer {
namespace {

using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// Cases are filled by position in braces, so the order of the fields matters. An empty warnings
// list is a real expectation: that table must give no warning at all.
struct Case {
  const char* name;
  std::string toc;  // after the title line
  // "LINE: message", in line order.
  std::vector<std::string> warnings;
};

// Flattens each warning to one string so that a whole result compares with a case's list in one
// step, line numbers, wording and order included.
std::vector<std::string> WarningsOf(const std::string& toc) {
  std::vector<std::string> found;
  // Before C++23 the lines made by TocLines are gone before the first pass of the loop, so a
  // message must not point into them.
  for (const TocWarning& w : TocWarnings(TocLines(TocTitle("Product") + toc)))
    found.push_back(std::to_string(w.line) + ": " + w.message);
  return found;
}

// The match is on the module's whole title: "Documentatio" is one letter short of it and gives
// nothing. An empty title is contained in any text, so the entry "Editor" is reported with module
// ''.
TEST(TocWarningsTest, PackagesTheSelectionSummaryLeavesOut) {
  const std::string docs = TocHeader(1, 'A', "Documentation");
  // In the case with modules 1 and 3, number 2 is missing and the entry "Tools" repeats its
  // module's title. It would be reported if module 3 were asked about, so the empty list proves
  // that the module is skipped.
  const Case cases[] = {
      {"the title contains the module's title; a similar one does not",
       docs + TocEntry(1, 'F', 'O', "Documentation A to L", "02", 1, "doc/a") +
           TocEntry(1, 'F', 'O', "Docs M to Z", "02", 1, "doc/m") +
           TocEntry(1, 'F', 'O', "Documentatio", "02", 1, "doc/n"),
       {"3: the selection summary will not list package 'Documentation A to L' of module "
        "'Documentation' (nor will verification): the summary leaves out an entry whose text "
        "contains its module's title"}},
      {"the path holds the module's title",
       docs + TocEntry(1, 'F', 'O', "Reference", "02", 1, "share/Documentation/ref"),
       {"3: the selection summary will not list package 'Reference' of module 'Documentation' "
        "(nor will verification): the summary leaves out an entry whose text contains its "
        "module's title (here in its path share/Documentation/ref)"}},
      {"only the first line of a package is listed, and never a required line",
       docs + TocEntry(1, 'F', 'O', "Guides", "02", 1, "doc/guide") +
           TocEntry(1, 'F', 'O', "Guides", "02", 1, "doc/Documentation") +
           TocEntry(1, 'D', 'R', "Documentation tree", "02", 0, "doc"),
       {}},
      {"a module the installer never asks about is never listed",
       docs + TocEntry(1, 'F', 'O', "Guides", "02", 1, "doc/guide") + TocHeader(3, 'A', "Tools") +
           TocEntry(3, 'F', 'O', "Tools", "02", 1, "bin/tool"),
       {}},
      {"an empty module title is in every entry",
       TocHeader(1, ' ', "") + TocEntry(1, 'F', 'O', "Editor", "02", 1, "bin/edit"),
       {"3: the selection summary will not list package 'Editor' of module '' (nor will "
        "verification): the summary leaves out an entry whose text contains its module's "
        "title"}},
  };
  // EXPECT_EQ does not stop the test, so the remaining cases still run after a mismatch, and the
  // name tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(WarningsOf(c.toc), c.warnings) << c.name;
}

TEST(TocWarningsTest, PathsThatRemovingOnePackageTakesFromAnother) {
  const std::string base = TocHeader(1, 'A', "Base");
  const Case cases[] = {
      {"distinct paths", base + TocEntry(1, 'F', 'O', "Editor", "02", 1, "bin/edit") +
                             TocEntry(1, 'F', 'O', "Viewer", "02", 1, "bin/view"),
       {}},
      {"one path in two packages, under two spellings",
       base + TocEntry(1, 'F', 'O', "Editor", "02", 1, "bin/edit") +
           TocEntry(1, 'F', 'O', "Editor", "02", 1, "share/help") +
           TocEntry(1, 'F', 'O', "Viewer", "02", 1, "bin/view") +
           TocEntry(1, 'F', 'O', "Viewer", "02", 1, "share//help"),
       {"6: package 'Editor' of module 'Base' and package 'Viewer' of module 'Base' both "
        "install share/help: removing either removes it from both"}},
      {"several paths across modules, counted once",
       base + TocEntry(1, 'F', 'O', "Editor", "02", 1, "bin/a") +
           TocEntry(1, 'F', 'O', "Editor", "02", 1, "bin/b") + TocHeader(2, ' ', "Extras") +
           TocEntry(2, 'F', 'O', "More", "03", 1, "bin/b") +
           TocEntry(2, 'F', 'O', "More", "03", 1, "bin/a"),
       {"6: package 'Editor' of module 'Base' and package 'More' of module 'Extras' both "
        "install bin/b and 1 other path(s): removing either removes them from both"}},
      {"required software is never removed, but loses what an optional package shares",
       base + TocEntry(1, 'F', 'R', "Shared library", "02", 1, "lib/libx.so") +
           TocEntry(1, 'F', 'O', "Editor", "02", 1, "lib/libx.so") +
           TocEntry(1, 'F', 'R', "Other library", "02", 1, "lib/liby.so") +
           TocEntry(1, 'F', 'R', "Third library", "02", 1, "lib/liby.so"),
       {"4: required 'Shared library' of module 'Base' and package 'Editor' of module 'Base' "
        "both install lib/libx.so: removing package 'Editor' of module 'Base' removes it from "
        "required 'Shared library' of module 'Base' too"}},
      {"a directory removed with everything below it, another package's path included",
       base + TocEntry(1, 'F', 'O', "Docs", "02", 1, "share/doc/x") +
           TocEntry(1, 'F', 'O', "Docs", "02", 1, "share/doc/y") +
           TocEntry(1, 'D', 'O', "Shared", "02", 0, "share"),
       {"3: removing package 'Shared' of module 'Base' removes its directory share with "
        "everything below it, share/doc/x and 1 other path(s) of package 'Docs' of module "
        "'Base' included"}},
      {"a required directory and the packages below it, as on the sample medium",
       base + TocEntry(1, 'D', 'R', "Base tools directory", "02", 0, "tools") +
           TocEntry(1, 'F', 'O', "Text editor", "02", 1, "tools/edit") +
           TocEntry(1, 'F', 'O', "File viewer", "02", 1, "tools/view"),
       {}},
      {"a package's own directory, and a name that merely begins like a directory",
       base + TocEntry(1, 'D', 'O', "Docs", "02", 0, "share/doc") +
           TocEntry(1, 'F', 'O', "Docs", "02", 1, "share/doc/x") +
           TocEntry(1, 'F', 'O', "Manuals", "02", 1, "share/doc.old/y") +
           TocEntry(1, 'F', 'O', "Manuals", "02", 1, "share/docs"),
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(WarningsOf(c.toc), c.warnings) << c.name;
}

TEST(TocLinesTest, LinesAsEveryReaderTakesThem) {
  const std::string long_line(600, 'x');
  // A last line without a newline is kept as it is, with none added.
  EXPECT_EQ(TocLines("a\nb"), (std::vector<std::string>{"a\n", "b"}));
  // A piece holds at most 511 characters, as with fgets and a 512-byte buffer. The 600 are cut
  // into 511 and 89, and the newline stays with the second piece, which counts as a line of its
  // own.
  EXPECT_EQ(TocLines(long_line + "\n"),
            (std::vector<std::string>{std::string(511, 'x'), std::string(89, 'x') + "\n"}));
  // The explicit length 6 is needed because the constructor would otherwise stop at the zero byte.
  // That byte ends the line's text: "b" and the newline are dropped, and reading goes on with "c".
  EXPECT_EQ(TocLines(std::string("a\0b\nc\n", 6)), (std::vector<std::string>{"a", "c\n"}));
}

}  // namespace
}  // namespace installer
