// The two-module sample distribution taken through the selection functions
// the way the module loop drives them.
#include <gtest/gtest.h>

#include "selection/package_selection.h"
#include "selection_fixture.h"

namespace installer {
namespace {

using testing_support::TestConsole;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

const std::string kRequired = TocEntry(1, 'D', 'R', "Base tools directory", "02", 0, "tools");
// The editor's two files share one title and so form one package, which is what the marking and
// the package count below depend on.
const std::string kEditor = TocEntry(1, 'F', 'O', "Text editor", "02", 48213, "tools/edit");
const std::string kEditorHelp = TocEntry(1, 'F', 'O', "Text editor", "02", 10240, "tools/edit.hlp");
const std::string kViewer = TocEntry(1, 'F', 'O', "File viewer", "03", 20000, "tools/view");
const std::string kMaps = TocEntry(2, 'F', 'O', "Sample maps", "03", 1048576, "data/maps.dat");

// Index 5 holds the letter after the file type, the "O" in "01 F O". The line is taken by value,
// so the shared constants stay as they are; it must have at least six characters.
std::string Continued(std::string line) {
  line[5] = '*';
  return line;
}

class WorkedExample : public SelectionTest {
 protected:
  WorkedExample() {
    WriteToc(TocTitle("Sample Software Distribution, Release 2") + TocHeader(1, 'A', "Base tools") +
             kRequired + kEditor + kEditorHelp + kViewer + TocHeader(2, ' ', "Sample data") +
             kMaps);
  }

  // Module 01 selected and marked, as InstallModule finds it before asking.
  void PrepareModule1() {
    // The five lines are the header and four entries. A failed assertion here leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(Select(1), 5);
    TestConsole t;
    MarkDuplicates(t.console, files(), 5);
  }
};

TEST_F(WorkedExample, LinesHaveTheDocumentedColumns) {
  EXPECT_EQ(kRequired,
            "01 D R Base tools directory                                      02 0   "
            "        tools\n");
}

TEST_F(WorkedExample, HeaderIsTheTitleUnderlined) {
  TestConsole t;
  PrintHeader(t.console, toc_path());
  EXPECT_EQ(t.out.str(),
            "\nSample Software Distribution, Release 2\n" + std::string(39, '-') + "\n");
}

TEST_F(WorkedExample, MarkingSetsOnlyTheSecondEditorLine) {
  PrepareModule1();
  EXPECT_EQ(Mod(), TocHeader(1, 'A', "Base tools") + kRequired + kEditor + Continued(kEditorHelp) +
                       kViewer);
}

TEST_F(WorkedExample, PackageListInBothForms) {
  PrepareModule1();
  TestConsole brief;
  // Four entries make two packages: the required directory is not offered, and the two editor
  // lines count once.
  EXPECT_EQ(DisplayPackages(brief.console, files(), 1), 2);
  EXPECT_EQ(brief.out.str(), "\nBase tools\n");

  TestConsole full;
  EXPECT_EQ(DisplayPackages(full.console, files(), 0), 2);
  EXPECT_EQ(full.out.str(),
            "\nChoices are:\n\n\n"
            "   1 Text editor                                           \n"
            "   2 File viewer                                           \n");
  // Exists takes a name relative to the scratch directory, so the directory's path and the slash
  // after it are cut off.
  EXPECT_FALSE(scratch_.Exists(files().TMP2().substr(scratch_.path().size() + 1)));
}

TEST_F(WorkedExample, AnswersReduceTheModuleFile) {
  struct Case {
    const char* answer;
    std::string module_file;
  };
  // Any answer but "none" keeps the required line along with the chosen packages, while "none"
  // drops that as well. The header goes in all four cases.
  const Case cases[] = {
      {"2\n", kRequired + kViewer},
      {"all\n", kRequired + kEditor + Continued(kEditorHelp) + kViewer},
      {"\n", kRequired + kEditor + Continued(kEditorHelp) + kViewer},
      {"none\n", ""},
  };
  for (const Case& c : cases) {
    // MarkPackages rewrites the module file, so each answer needs it selected and marked afresh.
    PrepareModule1();
    TestConsole t(c.answer);
    EXPECT_EQ(MarkPackages(t.console, files(), 1, 5, 2), 0) << c.answer;
    EXPECT_EQ(Mod(), c.module_file) << c.answer;
    EXPECT_EQ(t.out.str(), "Package numbers to load: [all] ");
  }
}

TEST_F(WorkedExample, ModuleLoopBuildsTheSelectionFile) {
  // Module 01 answered 2, module 02 takes its default (none), module 03
  // does not exist.
  TestConsole t("2\n\n");
  // The loop has no upper bound and ends at the first module without lines, here 3. The append
  // must follow InstallModule, which first reduces the module file to the chosen lines; for module
  // 02 that leaves nothing to add.
  for (int n = 1;; ++n) {
    const int count = SelectModule(t.console, indexes_, toc_path(), files().MOD(), n);
    if (count == 0) break;
    ASSERT_EQ(InstallModule(t.console, files(), 1, count), 0);
    AppendFile(t.console, files().MOD(), files().PAK());
  }
  EXPECT_EQ(Pak(), kRequired + kViewer);
  EXPECT_EQ(t.out.str(),
            "\nBase tools\nPackage numbers to load: [all] "
            "\nSample data\nPackage numbers to load: [none] ");
}

TEST_F(WorkedExample, StepBackRemovesThePreviousModuleOnly) {
  // Module 01 answered 1 and module 02 answered 1, then module 02 is asked
  // again after a step back from a third module: only its entries go.
  SetPak(kRequired + kEditor + Continued(kEditorHelp) + kMaps);
  TestConsole t;
  RemoveModule(t.console, files(), 2);
  EXPECT_EQ(Pak(), kRequired + kEditor + Continued(kEditorHelp));
  EXPECT_FALSE(scratch_.Exists(files().TMP3().substr(scratch_.path().size() + 1)));

  // A step back at module 02 leaves the module file as marked and returns 1.
  ASSERT_EQ(Select(2), 2);
  TestConsole back("^\n");
  // After "^" the header is still in the module file, unlike after an answer, and the selection
  // file is unchanged because only the caller appends to it.
  EXPECT_EQ(InstallModule(back.console, files(), 1, 2), 1);
  EXPECT_EQ(Mod(), TocHeader(2, ' ', "Sample data") + kMaps);
  EXPECT_EQ(Pak(), kRequired + kEditor + Continued(kEditorHelp));
}

}  // namespace
}  // namespace installer
