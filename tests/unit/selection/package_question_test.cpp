// The package question: every kind of answer, and what it leaves in the
// module file.
#include <gtest/gtest.h>

#include "selection/package_selection.h"
#include "selection_fixture.h"

namespace installer {
namespace {

using testing_support::TestConsole;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// Three optional packages: Editor (two lines, the second marked by
// MarkDuplicates), Viewer, Maps (continued in the table of contents), with
// a required line before and between them.
const std::string kBase = TocEntry(1, 'D', 'R', "Base", "02", 0, "base");
const std::string kEditor = TocEntry(1, 'F', 'O', "Editor", "02", 10, "base/ed");
// The second Editor line as it reads after marking: its 'O' has become '*', which makes it a
// continuation of the line above instead of a package with a number.
const std::string kEditorHelp = TocEntry(1, 'F', '*', "Editor", "02", 20, "base/ed.hlp");
const std::string kViewer = TocEntry(1, 'F', 'O', "Viewer", "03", 30, "base/view");
// Stands after Viewer but does not belong to it: a required line stays under any valid list of
// numbers, even when the package before it is dropped.
const std::string kConfig = TocEntry(1, 'F', 'R', "Config", "03", 40, "base/conf");
const std::string kMaps = TocEntry(1, 'F', 'O', "Maps", "04", 50, "maps");
const std::string kMapsData = TocEntry(1, 'F', '*', "Maps", "04", 60, "maps.dat");
// The module file after "all". The header is not in it, because an accepted answer drops that line
// along with the packages not chosen.
const std::string kAll = kBase + kEditor + kEditorHelp + kViewer + kConfig + kMaps + kMapsData;

// Brings a module to the state in which MarkPackages expects it: selected into the module file,
// with repeated titles already marked. A test that calls InstallModule can start right after
// Select, since that step does the marking itself.
class PackageQuestion : public SelectionTest {
 protected:
  // Module 01 selected and marked; returns its line count.
  int Prepare(char header_flag) {
    // The second Editor line goes in with 'O', not as kEditorHelp, so that MarkDuplicates has
    // something to mark. kMapsData has its '*' from the start and keeps it.
    WriteToc(TocTitle("T") + TocHeader(1, header_flag, "Tools") + kBase + kEditor +
             TocEntry(1, 'F', 'O', "Editor", "02", 20, "base/ed.hlp") + kViewer + kConfig + kMaps +
             kMapsData);
    const int count = Select(1);
    TestConsole t;
    MarkDuplicates(t.console, files(), count);
    marked_ = Mod();
    return count;
  }
  // The module file after marking and before any answer, header included. Comparing with it shows
  // that an invalid answer or a step back wrote nothing.
  std::string marked_;
};

TEST_F(PackageQuestion, AnswersTable) {
  // A result of 0 means the module file was reduced to the choice, -1 that the answer was not
  // valid, and 1 that the user stepped back with "^".
  struct Case {
    char header_flag;
    std::string answers;  // the answer lines given, in order
    int result;
    std::string module_file;  // "=": unchanged (as marked)
  };
  // A sign is needed here because the marked text contains the header, whose flag differs from row
  // to row and is written only by Prepare. The empty text is taken: it means an emptied file.
  const std::string kUnchanged = "=";
  const std::string kOneTwo = kBase + kEditor + kEditorHelp + kViewer + kConfig;
  // Numbers count packages, not lines: "2" is Viewer, though two Editor lines stand before it, and
  // "3\t1" gives Editor and Maps in file order. Blanks, tabs and commas separate, and a repeated
  // number is an error. A word at the start of the line settles the answer, so "a 3" is "all",
  // while " all" with a leading blank is not valid. "none" drops the required lines as well, which
  // no list of numbers does.
  const Case cases[] = {
      {'A', "\n", 0, kAll},
      {'A', " , ,\t\n", 0, kAll},
      {'A', "all\n", 0, kAll},
      {'A', "al\n", 0, kAll},
      {'A', "a\n", 0, kAll},
      {'A', "ALL\n", 0, kAll},
      {'A', "Al\n", 0, kAll},
      {'A', "all,2\n", 0, kAll},
      {'A', "a 3\n", 0, kAll},
      {'A', "none\n", 0, ""},
      {'A', "non\n", 0, ""},
      {'A', "no\n", 0, ""},
      {'A', "n\n", 0, ""},
      {'A', "None\n", 0, ""},
      {'A', "NO\n", 0, ""},
      {'A', "n,1\n", 0, ""},
      {'A', " all\n", -1, kUnchanged},
      {'A', "nope\n", -1, kUnchanged},
      {'A', "alll\n", -1, kUnchanged},
      {'A', "yes\n", -1, kUnchanged},
      {'A', "2 1\n", 0, kOneTwo},
      {'A', "1,2\n", 0, kOneTwo},
      {'A', " 1, 2\n", 0, kOneTwo},
      {'A', "3\t1\n", 0, kBase + kEditor + kEditorHelp + kConfig + kMaps + kMapsData},
      {'A', "02\n", 0, kBase + kViewer + kConfig},
      {'A', "3\n", 0, kBase + kConfig + kMaps + kMapsData},
      {'A', "1 1\n", -1, kUnchanged},
      {'A', "0\n", -1, kUnchanged},
      {'A', "4\n", -1, kUnchanged},
      {'A', "-1\n", -1, kUnchanged},
      {'A', "+1\n", -1, kUnchanged},
      {'A', "1a\n", -1, kUnchanged},
      {'A', "1-3\n", -1, kUnchanged},
      {'A', "99999999999999999999\n", -1, kUnchanged},
      {'A', "? 1\n", -1, kUnchanged},
      {'A', "^\n", 1, kUnchanged},
      {'A', "?\n^\n", 1, kUnchanged},
      {'A', "q\nn\n^\n", 1, kUnchanged},
      {'A', "q\nno\n2\n", 0, kBase + kViewer + kConfig},
      // The default "none": any header flag but 'A'.
      {' ', "\n", 0, ""},
      {'a', "\n", 0, ""},
      {'X', " ,\n", 0, ""},
      {' ', "all\n", 0, kAll},
      {' ', "1\n", 0, kBase + kEditor + kEditorHelp + kConfig},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "flag '" << c.header_flag << "' answers \"" << c.answers << '"');
    // Each row needs a fresh module, since an accepted answer rewrites the module file and removes
    // TMP.
    const int count = Prepare(c.header_flag);
    TestConsole t(c.answers);
    EXPECT_EQ(MarkPackages(t.console, files(), 1, count, 3), c.result);
    EXPECT_EQ(Mod(), c.module_file == kUnchanged ? marked_ : c.module_file);
    // Shows that rows with several lines, such as "q\nn\n^\n", really asked again and did not stop
    // at an earlier answer.
    EXPECT_TRUE(t.in.peek() == EOF) << "answers left unread";
    // TMP goes after a reduction; it stays (from MarkDuplicates) otherwise.
    EXPECT_EQ(scratch_.Exists(files().TMP().substr(scratch_.path().size() + 1)), c.result != 0);
  }
}

// The listing after "?" has one line for each package, so the continuation lines of Editor and
// Maps do not appear and the numbers match those the question accepts. The "^" then ends the
// second round with 1.
TEST_F(PackageQuestion, PromptAndHelpFollowTheMode) {
  struct Case {
    int mode;
    std::string prompt;
    MessageId help;
  };
  const Case cases[] = {{1, "Package numbers to load: [all] ", MessageId::kPackageHelpLoad},
                        {2, "Package numbers to verify: [all] ", MessageId::kPackageHelpVerify},
                        {3, "Package numbers to remove: [all] ", MessageId::kPackageHelpRemove}};
  for (const Case& c : cases) {
    const int count = Prepare('A');
    TestConsole t("?\n^\n");
    EXPECT_EQ(MarkPackages(t.console, files(), c.mode, count, 3), 1);
    EXPECT_EQ(t.out.str(), c.prompt + "\n" + MessageText(c.help) +
                               "\nChoices are:\n\n\n"
                               "   1 Editor                                                \n"
                               "   2 Viewer                                                \n"
                               "   3 Maps                                                  \n"
                               "\n" +
                               MessageText(MessageId::kHowToAnswer) + c.prompt);
  }
}

TEST_F(PackageQuestion, InvalidSelectionIsReportedAndAskedAgain) {
  const int count = Prepare('A');
  TestConsole t("4\n1 1\n^\n");
  // MarkPackages alone gives -1 for such answers; InstallModule asks again until one is accepted
  // or steps back. The module's title is printed once, not before each new prompt.
  EXPECT_EQ(InstallModule(t.console, files(), 1, count), 1);
  const std::string prompt = "Package numbers to load: [all] ";
  EXPECT_EQ(t.out.str(), "\nTools\n" + prompt + "Not a valid selection\n\n" + prompt +
                             "Not a valid selection\n\n" + prompt);
}

TEST_F(PackageQuestion, ConfirmedQuitEndsTheRun) {
  const int count = Prepare('A');
  // The empty second line takes the default "yes" of the quit question.
  TestConsole t("quit\n\n");
  try {
    MarkPackages(t.console, files(), 1, count, 3);
    // Without this, a call that returned normally would skip the catch block and its check of the
    // status.
    ADD_FAILURE() << "no exit";
  } catch (const ExitRequest& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(t.out.str(), "Package numbers to load: [all] Are you sure you want to quit? [yes] ");
}

TEST_F(PackageQuestion, EndOfInputEndsTheRun) {
  const int count = Prepare('A');
  TestConsole t("");
  try {
    MarkPackages(t.console, files(), 1, count, 3);
    ADD_FAILURE() << "no exit";
  } catch (const ExitRequest& exit) {
    // Running out of input ends with 1, unlike the 0 of a confirmed quit, and the module file must
    // stay as marked.
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(Mod(), marked_);
}

// The header's default is "none", which would empty the file if it were applied. With no optional
// package there is no question and no default, so the required lines stay and only the header
// goes.
TEST_F(PackageQuestion, RequiredLinesOnlyAskNothing) {
  WriteToc(TocTitle("T") + TocHeader(1, ' ', "Base") + kBase + kConfig);
  const int count = Select(1);
  // No answers are given: a question would meet the end of input and throw ExitRequest.
  TestConsole t;
  EXPECT_EQ(InstallModule(t.console, files(), 1, count), 0);
  EXPECT_EQ(t.out.str(), "");
  EXPECT_EQ(Mod(), kBase + kConfig);
}

TEST_F(PackageQuestion, TwoAdjacentPackagesOfOneTitleAreOne) {
  // Same title, other volume, size and path: still one package. The same
  // title again after another title is a second package.
  WriteToc(TocTitle("T") + TocHeader(1, 'A', "M") + TocEntry(1, 'F', 'O', "Same", "02", 1, "a") +
           TocEntry(1, 'F', 'O', "Same", "07", 9, "b") +
           TocEntry(1, 'F', 'O', "Other", "02", 1, "c") +
           TocEntry(1, 'F', 'O', "Same", "02", 1, "d"));
  const int count = Select(1);
  // Tells the possible groupings apart: with lines "a" and "b" as two packages, 3 would be Other,
  // and with all three "Same" lines as one, 3 would be out of range.
  TestConsole t("3\n");
  EXPECT_EQ(InstallModule(t.console, files(), 1, count), 0);
  EXPECT_EQ(Mod(), TocEntry(1, 'F', 'O', "Same", "02", 1, "d"));
}

// Continuation lines outside the format: below a required line they go
// with it; before the first optional package they stand with the required
// lines. Both are taken under any list of numbers, as under "all".
TEST_F(PackageQuestion, ContinuationLinesBelowRequiredLinesFollowThem) {
  const std::string lead = TocEntry(1, 'F', '*', "Lead", "02", 1, "lead");
  const std::string base2 = TocEntry(1, 'F', 'R', "Base", "02", 2, "base2");
  std::string base2_marked = base2;
  // Column 5 holds the flag, as in "01 F O". Marking replaces an 'R' there as it does an 'O' when
  // the line above has the same title.
  base2_marked[5] = '*';
  const std::string after_config = TocEntry(1, 'F', '*', "Config", "02", 3, "conf2");
  WriteToc(TocTitle("T") + TocHeader(1, 'A', "M") + lead + kBase + base2 + kEditor + kConfig +
           after_config + kViewer);
  const int count = Select(1);
  // Viewer is the second package, as neither the lead line nor the required ones take a number.
  // Editor, the first, is the only entry left out.
  TestConsole t("2\n");
  EXPECT_EQ(InstallModule(t.console, files(), 1, count), 0);
  EXPECT_EQ(Mod(), lead + kBase + base2_marked + kConfig + after_config + kViewer);
}

}  // namespace
}  // namespace installer
