/*
 * Checks the report RunVER prints when it compares a selection with what is present in the current
 * directory. A Scene holds two scratch directories, one for the medium with its table of contents
 * and selection, one for the installed files, and a console with prepared answers. Tests fill the
 * install directory, call Verify, and then compare the console's output with the expected text.
 * Selection lines drive the report in their order: they open module and package headings, add
 * lines for missing entries and raise the two totals. Long reports stop at a paging question,
 * which takes the next prepared answer.
 */
#include "operations/verification.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "doubles/test_console.h"
#include "support/program_runner.h"
#include "support/scratch.h"
#include "support/toc_builder.h"
#include "unit/operations/operations_fixture.h"

namespace installer {
namespace {

using operations_test::ExitStatusOf;
using operations_test::InDirectory;
using testing_support::Diff;
using testing_support::ScratchDir;
using testing_support::TestConsole;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// Package titles are filled with blanks to 54 columns. The title must not be longer than that,
// because the subtraction is unsigned.
std::string Padded(const std::string& title) { return title + std::string(54 - title.size(), ' '); }

// A total of zero is printed as the word "none", not as 0.
const std::string kNothingMissing =
    "\nNumber of missing files: none\nNumber of missing directories: none\n"
    "\nFinished verifying package(s)\n";

struct Scene {
  // The answers are what the console will read at paging questions; with the empty default, a
  // question meets the end of input.
  explicit Scene(const std::string& answers = "") : t(answers) {
    medium.Write("01.toc", TocTitle("Sample Software Distribution") +
                               TocHeader(1, 'A', "Base tools") + TocHeader(2, ' ', "Sample data"));
  }
  // Runs RunVER in the install directory; the exit status, or -1.
  int Verify(const std::string& selection, const std::string& toc = "01.toc") {
    medium.Write("pak", selection);
    // Entry paths are relative and looked up from the current directory, so the run has to happen
    // inside the install directory. The medium is passed by its own path and is not affected.
    InDirectory in(install.path());
    // A result of -1 means RunVER returned normally, which is the outcome even when entries are
    // missing.
    return ExitStatusOf([&] { RunVER(t.console, medium.path(), toc, medium / "pak"); });
  }
  ScratchDir medium, install;
  TestConsole t;
};

// In these lines 'R' entries are reported without a heading, 'O' opens a package, and '*'
// continues the package before it. The path ends at the first blank, so "tools/view extra words"
// is looked up as tools/view. The 'X' entry is reported and counted as a file: doc/missing,
// edit.hlp, view, maps.dat and coast.idx make 5 files, and data/coast is the one directory.
TEST(VerificationTest, ReportGroupsMissingEntriesUnderModulesAndPackages) {
  Scene s;
  s.install.MakeDir("tools");
  s.install.Write("tools/edit", "");
  s.install.Write("doc/README", "");
  const std::string selection =
      TocEntry(1, 'D', 'R', "Base tools directory", "02", 0, "tools") +
      TocEntry(1, 'F', 'R', "Read me", "02", 0, "doc/missing") +
      TocEntry(1, 'F', 'O', "Text editor", "02", 0, "tools/edit") +
      TocEntry(1, 'F', '*', "Text editor", "02", 0, "tools/edit.hlp") +
      TocEntry(1, 'F', 'O', "File viewer", "03", 0, "tools/view extra words") +
      TocEntry(2, 'F', 'O', "Sample data maps", "03", 0, "data/maps.dat") +
      TocEntry(2, 'D', 'O', "Coastlines", "03", 0, "data/coast") +
      TocEntry(2, 'X', '*', "Coastlines", "03", 0, "data/coast.idx");
  EXPECT_EQ(s.Verify(selection), -1);
  const std::string expected =
      "\n"
      "\t   Missing file --> doc/missing\n"  // before any heading
      "\nVerifying Base tools\n"
      "\tVerifying " +
      Padded("Text editor") +
      "\n"
      "\t   Missing file --> tools/edit.hlp\n"
      "\tVerifying " +
      Padded("File viewer") +
      "\n"
      "\t   Missing file --> tools/view\n"
      "\nVerifying Sample data\n"  // "Sample data maps" holds the module title
      "\t   Missing file --> data/maps.dat\n"
      "\tVerifying " +
      Padded("Coastlines") +
      "\n"
      "\t   Missing directory --> data/coast\n"
      "\t   Missing file --> data/coast.idx\n"
      "\nNumber of missing files: 5\nNumber of missing directories: 1\n"
      "\nFinished verifying package(s)\n";
  EXPECT_EQ(s.t.out.str(), expected) << Diff(expected, s.t.out.str());
}

TEST(VerificationTest, EmptySelection) {
  Scene s;
  EXPECT_EQ(s.Verify(""), -1);
  EXPECT_EQ(s.t.out.str(), "\n" + kNothingMissing);
}

// After the heading and the package title line, 45 missing files.
std::string PackageWith45MissingFiles(Scene& s) {
  // This entry exists, so it prints the headings but no missing line; gone1 to gone45 then supply
  // exactly 45 missing lines.
  s.install.Write("present", "");
  std::string selection = TocEntry(1, 'F', 'O', "Big", "02", 0, "present");
  for (int i = 1; i <= 45; ++i)
    selection += TocEntry(1, 'F', '*', "Big", "02", 0, "gone" + std::to_string(i));
  return selection;
}

// The number of missing lines printed before each paging question.
std::vector<int> MissingLinesBeforeEachQuestion(const std::string& out) {
  // The counter is not reset at a question, so the results are running totals: {17, 37} means 20
  // missing lines between the two questions.
  std::vector<int> counts;
  int missing = 0;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t missing_at = out.find("Missing file", at);
    const std::size_t question_at = out.find("\nMore? [yes] ", at);
    // find gives npos, the largest value, when nothing is left, so one comparison picks the nearer
    // match even if the other text no longer occurs. With both at npos the loop reaches the break.
    if (question_at < missing_at) {
      counts.push_back(missing);
      at = question_at + 1;
    } else if (missing_at != std::string::npos) {
      ++missing;
      at = missing_at + 1;
    } else {
      break;
    }
  }
  return counts;
}

// The questions fit a page of 20 lines in which a module heading counts as two, its blank line and
// its title: 2 + 1 package line + 17 missing lines = 20, then 20 more missing lines up to the
// 37th. The empty first answer takes the default, yes.
TEST(VerificationTest, PagingQuestionBeforeThe18thAndThe38thMissingLine) {
  Scene s("\nyes\n");
  EXPECT_EQ(s.Verify(PackageWith45MissingFiles(s)), -1);
  EXPECT_EQ(MissingLinesBeforeEachQuestion(s.t.out.str()), (std::vector<int>{17, 37}));
  // The typed newline is not part of the console's output, so the next report line follows the
  // question directly.
  EXPECT_NE(s.t.out.str().find("\nMore? [yes] \t   Missing file --> gone18\n"), std::string::npos);
  EXPECT_NE(s.t.out.str().find("Number of missing files: 45\n"), std::string::npos);
}

// Here 2 heading lines, 1 package line, 15 missing lines and the 2 lines of the second heading
// make 20. The question therefore comes after "Verifying Sample data" and before the line of its
// package.
TEST(VerificationTest, PagingQuestionCanFallBetweenAHeadingAndItsPackageLine) {
  Scene s("\n");
  std::string selection = TocEntry(1, 'F', 'O', "First", "02", 0, "present");
  s.install.Write("present", "");
  for (int i = 1; i <= 15; ++i)
    selection += TocEntry(1, 'F', '*', "First", "02", 0, "gone" + std::to_string(i));
  selection += TocEntry(2, 'F', 'O', "Second", "02", 0, "present");
  EXPECT_EQ(s.Verify(selection), -1);
  EXPECT_NE(s.t.out.str().find("gone15\n\nVerifying Sample data\n\nMore? [yes] \tVerifying "
                               "Second"),
            std::string::npos)
      << s.t.out.str();
}

TEST(VerificationTest, DecliningOrEndOfInputAtThePagingQuestionEndsTheReport) {
  // The empty string stands for input that has ended.
  for (const std::string answers : {"n\n", "q\n", ""}) {
    Scene s(answers);
    EXPECT_EQ(s.Verify(PackageWith45MissingFiles(s)), -1) << answers;
    const std::string out = s.t.out.str();
    // The totals are still printed after the report stops, but they cover only what was reported
    // up to then: 17 files, not 45.
    const std::string tail =
        "\nMore? [yes] \nNumber of missing files: 17\n"
        "Number of missing directories: none\n"
        "\nFinished verifying package(s)\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << answers;
  }
}

// The table of contents has headers for modules 1 and 2 only, so the two-digit number takes the
// place of the title. The package line is printed although "Module 07 extras" contains "07";
// containing a title suppresses that line only when the title came from a header.
TEST(VerificationTest, ModuleWithoutHeaderIsHeadedByItsNumber) {
  Scene s;
  const std::string selection = TocEntry(7, 'F', 'O', "Module 07 extras", "07", 0, "x07");
  EXPECT_EQ(s.Verify(selection), -1);
  EXPECT_EQ(s.t.out.str(), "\n\nVerifying 07\n\tVerifying " + Padded("Module 07 extras") +
                               "\n\t   Missing file --> x07\n"
                               "\nNumber of missing files: 1\n"
                               "Number of missing directories: none\n"
                               "\nFinished verifying package(s)\n");
}

TEST(VerificationTest, TableOfContentsByAbsolutePathOrInTheDistributionDirectory) {
  Scene s;
  s.medium.Write("elsewhere/my.toc", TocTitle("T") + TocHeader(1, 'A', "Other title"));
  const std::string selection = TocEntry(1, 'F', 'O', "Pkg", "01", 0, "gone");
  // An absolute path is used as it is; a plain name is looked up in the medium's directory.
  EXPECT_EQ(s.Verify(selection, s.medium / "elsewhere/my.toc"), -1);
  EXPECT_NE(s.t.out.str().find("\nVerifying Other title\n"), std::string::npos);

  Scene missing;
  EXPECT_EQ(missing.Verify(selection, "01.TOC"), 1);
  // The opening blank line is already out when the table of contents fails to open. An unreadable
  // selection fails earlier, with no output at all.
  EXPECT_EQ(missing.t.out.str(), "\n");
  EXPECT_EQ(missing.t.err.str(), missing.medium / "01.TOC: No such file or directory\n");
}

// Links are followed: good-link counts as present through its target, while dangling-link is
// missing although the link itself exists. A path below a plain file is missing too, not an error
// that ends the run. The line cut at 70 characters has no path left, so it is neither reported nor
// counted.
TEST(VerificationTest, WhatCountsAsPresent) {
  Scene s;
  s.install.Write("target", "");
  ASSERT_EQ(symlink("target", (s.install / "good-link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (s.install / "dangling-link").c_str()), 0);
  s.install.Write("plain", "");
  const std::string short_line = TocEntry(1, 'F', 'R', "Short", "01", 0, "").substr(0, 70) + "\n";
  EXPECT_EQ(s.Verify(TocEntry(1, 'F', 'R', "Link", "01", 0, "good-link") +
                     TocEntry(1, 'F', 'R', "Link", "01", 0, "dangling-link") +
                     TocEntry(1, 'D', 'R', "Through a file", "01", 0, "plain/x") + short_line),
            -1);
  EXPECT_EQ(s.t.out.str(),
            "\n\t   Missing file --> dangling-link\n"
            "\t   Missing directory --> plain/x\n"
            "\nNumber of missing files: 1\nNumber of missing directories: 1\n"
            "\nFinished verifying package(s)\n");
}

TEST(VerificationTest, UnreadableSelectionEndsTheRun) {
  Scene s;
  InDirectory in(s.install.path());
  // RunVER is called directly because Verify would first write the selection file.
  EXPECT_EQ(
      ExitStatusOf([&] { RunVER(s.t.console, s.medium.path(), "01.toc", s.medium / "none"); }), 1);
  EXPECT_EQ(s.t.out.str(), "");
  EXPECT_EQ(s.t.err.str(), s.medium / "none: No such file or directory\n");
}

}  // namespace
}  // namespace installer
