// The package list: paging of the full form, and modules whose lines break
// the format.
#include <gtest/gtest.h>

#include <cstdio>

#include "selection/package_selection.h"
#include "selection_fixture.h"

namespace installer {
namespace {

using testing_support::TestConsole;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

std::string ListLine(int number) {
  char line[80];
  std::snprintf(line, sizeof line, "%4d %-54s\n", number,
                ("Package " + std::to_string(number)).c_str());
  return line;
}

class PackageList : public SelectionTest {
 protected:
  // A module of `packages` optional packages, selected and marked.
  int PrepareModule(int packages) {
    std::string toc = TocTitle("T") + TocHeader(1, 'A', "Many");
    for (int i = 1; i <= packages; ++i)
      toc +=
          TocEntry(1, 'F', 'O', "Package " + std::to_string(i), "02", i, "p" + std::to_string(i));
    WriteToc(toc);
    const int count = Select(1);
    TestConsole t;
    MarkDuplicates(t.console, files(), count);
    return count;
  }
  std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += ListLine(i);
    return text;
  }
};

TEST_F(PackageList, FourteenPackagesNeedNoPause) {
  PrepareModule(14);
  TestConsole t;
  EXPECT_EQ(DisplayPackages(t.console, files(), 0), 14);
  EXPECT_EQ(t.out.str(), "\nChoices are:\n\n\n" + Lines(1, 14));
}

TEST_F(PackageList, FifteenPackagesPauseOnceAfterTheFourteenth) {
  struct Case {
    const char* answer;
    std::string rest;  // what follows the paging question
  };
  const Case cases[] = {
      {"\n", ListLine(15)}, {"Yes\n", ListLine(15)}, {"n\n", ""}, {"q\n", ""}, {"", ""}};
  for (const Case& c : cases) {
    PrepareModule(15);
    TestConsole t(c.answer);
    EXPECT_EQ(DisplayPackages(t.console, files(), 0), 15) << c.answer;
    EXPECT_EQ(t.out.str(), "\nChoices are:\n\n\n" + Lines(1, 14) + "\nMore? [yes] " + c.rest)
        << c.answer;
  }
}

TEST_F(PackageList, TwentyNinePackagesPauseTwice) {
  PrepareModule(29);
  TestConsole t("\ny\n");
  EXPECT_EQ(DisplayPackages(t.console, files(), 0), 29);
  EXPECT_EQ(t.out.str(), "\nChoices are:\n\n\n" + Lines(1, 14) + "\nMore? [yes] " + Lines(15, 28) +
                             "\nMore? [yes] " + ListLine(29));
}

TEST_F(PackageList, StoppedListingGoesOnWithTheQuestion) {
  const int count = PrepareModule(15);
  TestConsole t("?\nn\n15\n");
  EXPECT_EQ(MarkPackages(t.console, files(), 1, count, 15), 0);
  const std::string prompt = "Package numbers to load: [all] ";
  EXPECT_EQ(t.out.str(), prompt + "\n" + MessageText(MessageId::kPackageHelpLoad) +
                             "\nChoices are:\n\n\n" + Lines(1, 14) + "\nMore? [yes] \n" +
                             MessageText(MessageId::kHowToAnswer) + prompt);
  EXPECT_EQ(Mod(), TocEntry(1, 'F', 'O', "Package 15", "02", 15, "p15"));
}

// Lines outside the format never crash a step; each is treated by its
// columns as far as the line reaches.
TEST_F(PackageList, LinesOutsideTheFormat) {
  const std::string other_flag = TocEntry(1, 'F', 'X', "Odd", "02", 1, "odd");
  const std::string first = TocEntry(1, 'F', 'O', "First", "02", 1, "first");
  const std::string last = TocEntry(1, 'F', 'O', "Last", "02", 1, "last");
  // An unknown flag is listed and numbered, but the numbers of step E count
  // only 'O' lines: "2" takes the package listed third.
  WriteToc(TocTitle("T") + TocHeader(1, 'A', "M") + first + other_flag + last);
  int count = Select(1);
  {
    TestConsole t;
    MarkDuplicates(t.console, files(), count);
    EXPECT_EQ(DisplayPackages(t.console, files(), 0), 3);
    EXPECT_NE(t.out.str().find("   2 Odd "), std::string::npos);
    TestConsole answer("2\n");
    EXPECT_EQ(MarkPackages(answer.console, files(), 1, count, 3), 0);
    EXPECT_EQ(Mod(), last);
  }
  for (const char* answer : {"all\n", "none\n"}) {
    Select(1);
    TestConsole t(answer);
    EXPECT_EQ(InstallModule(t.console, files(), 1, count), 0);
    EXPECT_EQ(Mod(), answer[0] == 'a' ? first + other_flag + last : "");
  }
}

TEST_F(PackageList, ShortLinesAndAMissingHeader) {
  // The module's first line is an entry, not a header (default "none");
  // short lines: a module number alone, a kind without a flag, a flag
  // without a title, a flag followed by its newline.
  const std::string entry = TocEntry(1, 'F', 'O', "Entry", "02", 1, "e");
  const std::string lines = entry + "01\n" + "01 F\n" + "01 F O T\n" + "01 F \n" + "01 F \n";
  WriteToc(TocTitle("T") + lines);
  const int count = Select(1);
  ASSERT_EQ(count, 6);
  TestConsole t("?\nall\n");
  EXPECT_EQ(InstallModule(t.console, files(), 1, count), 0);
  // "01\n" has no flag: it begins a package of an empty title. The title of
  // "01 F O T\n" keeps its newline. "01 F \n" twice: the second repeats the
  // first's text from column 5 (its newline), which is no flag to mark.
  EXPECT_EQ(Mod(), lines);
  EXPECT_NE(t.out.str().find("   1 Entry"), std::string::npos) << t.out.str();
  EXPECT_NE(t.out.str().find("\n   2 \n   3 \n   4 T\n\n   5 \n   6 \n\n"), std::string::npos)
      << t.out.str();
}

TEST_F(PackageList, NulBytesAndLinesBeyondTheCount) {
  // Lines are read as text: a NUL byte ends a line's text, its newline
  // included, and the count given bounds what is read.
  const std::string header = TocHeader(1, 'A', "M");
  const std::string entry = TocEntry(1, 'F', 'O', "B", "02", 1, "b");
  std::string twice = entry;
  twice[5] = '*';
  SetMod(header + std::string("01 F O A\0junk\n", 14) + entry + entry + "01 F O C\n");
  TestConsole t;
  MarkDuplicates(t.console, files(), 4);
  const std::string marked = header + "01 F O A" + entry + twice;
  EXPECT_EQ(Mod(), marked);
  EXPECT_EQ(testing_support::ReadFile(files().TMP()), marked);
  // Read again, the cut line and the next are one line now: 3 lines.
  EXPECT_EQ(MarkPackages(t.console, files(), 1, 3, 0), 0);
  EXPECT_EQ(Mod(), "01 F O A" + entry + twice);
  EXPECT_FALSE(scratch_.Exists(files().TMP().substr(scratch_.path().size() + 1)));

  // An unchanged module file keeps its bytes; TMP holds the same.
  const std::string plain = header + entry;
  SetMod(plain);
  MarkDuplicates(t.console, files(), 2);
  EXPECT_EQ(Mod(), plain);
  EXPECT_EQ(testing_support::ReadFile(files().TMP()), plain);
  // Fewer lines counted than the file holds: the rest is dropped.
  SetMod(plain + entry);
  MarkDuplicates(t.console, files(), 2);
  EXPECT_EQ(Mod(), plain);
}

TEST_F(PackageList, TitleOnlyAndEmptyTables) {
  for (const std::string& toc : {TocTitle("Only a title"), std::string()}) {
    WriteToc(toc);
    EXPECT_EQ(Select(1), 0);
    EXPECT_EQ(Mod(), "");
  }
}

}  // namespace
}  // namespace installer
