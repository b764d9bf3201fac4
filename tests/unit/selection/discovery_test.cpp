#include "selection/discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "console/exit.h"
#include "doubles/child_process.h"
#include "doubles/test_console.h"
#include "medium/medium_names.h"
#include "support/scratch.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::TestConsole;

constexpr char kHeadingLoad[] = "Select which product to load by entering the product number.\n";
constexpr char kPromptLoad[] = "\nEnter product number to load: [1] ";
constexpr char kNotValid[] = "Not a valid selection\n";

// A scan's result as text: the chosen directory, "^" for a step back, the
// empty text when nothing was found or the walk failed.
std::string ResultText(const DiscoveryResult& found) {
  switch (found.outcome) {
    case DiscoveryOutcome::kChosen:
      return found.directory;
    case DiscoveryOutcome::kSteppedBack:
      return "^";
    default:
      return "";
  }
}

struct Scan {
  std::string result = "unset";
  int index = -1;
  DiscoveryOutcome outcome = DiscoveryOutcome::kNothingFound;
  std::string out;
};

Scan RunScan(const std::string& mount, const std::string& answers, int mode = 1) {
  TestConsole t(answers);
  DiscoveryMemory memory;
  Scan scan;
  const DiscoveryResult found = ScanCD(t.console, mode, kTocNames, mount, memory);
  scan.result = ResultText(found);
  scan.index = found.name_variant_index;
  scan.outcome = found.outcome;
  scan.out = t.out.str();
  return scan;
}

std::string Listing(const std::vector<std::string>& rows) {
  std::string text = std::string("\n") + kHeadingLoad + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, " %3zu - ", i + 1);
    text += number + rows[i] + "\n";
  }
  return text;
}

// The mount point holds a, with "01.toc", and b, with none; a holds sub,
// with "01.TOC".
class ProductTree : public testing::Test {
 protected:
  ProductTree() {
    dir_.Write("cd/a/01.toc", "");
    dir_.Write("cd/a/sub/01.TOC", "");
    dir_.Write("cd/b/readme", "");
  }
  std::string mount() const { return dir_ / "cd"; }
  ScratchDir dir_;
};

TEST_F(ProductTree, ListsNestedProductDirectoriesDepthFirst) {
  const Scan scan = RunScan(mount(), "2\n");
  EXPECT_EQ(scan.out, Listing({mount() + "/a", mount() + "/a/sub"}) + kPromptLoad);
  EXPECT_EQ(scan.result, mount() + "/a/sub");
  EXPECT_EQ(scan.index, 3);
}

TEST_F(ProductTree, EachAnswerOfTheProductNumberQuestion) {
  struct Case {
    const char* answers;
    std::string result;  // below the mount point, or "^"
    int index;
    std::string after_listing;  // the output after the first prompt
  };
  const std::string again = std::string(kNotValid) + kPromptLoad;
  const Case cases[] = {
      {"\n", "/a", 0, ""},
      {"1\n", "/a", 0, ""},
      {"002\n", "/a/sub", 3, ""},
      {"^\n", "^", 3, ""},  // the index of the product recorded last
      {"?\n2\n", "/a/sub", 3,
       "\nSpecify the number adjacent to the product pathname\n" + std::string(kPromptLoad)},
      {"0\n1\n", "/a", 0, again},
      {"-1\n1\n", "/a", 0, again},
      {"+1\n1\n", "/a", 0, again},
      {" 1\n1\n", "/a", 0, again},
      {"3\n1\n", "/a", 0, again},
      {"yes\n1\n", "/a", 0, again},
      {"99999999999999999999999\n1\n", "/a", 0, again},
      {"q\nn\n2\n", "/a/sub", 3, "Are you sure you want to quit? [yes] " + again},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const Scan scan = RunScan(mount(), c.answers);
    EXPECT_EQ(scan.result, c.result == "^" ? c.result : mount() + c.result);
    EXPECT_EQ(scan.index, c.index);
    EXPECT_EQ(scan.out,
              Listing({mount() + "/a", mount() + "/a/sub"}) + kPromptLoad + c.after_listing);
  }
}

TEST_F(ProductTree, ConfirmedQuitAndEndOfInputEndTheRun) {
  struct Case {
    const char* answers;
    int status;
  };
  for (const Case& c : {Case{"q\n\n", 0}, Case{"", 1}, Case{"7\n", 1}}) {
    SCOPED_TRACE(c.answers);
    try {
      RunScan(mount(), c.answers);
      ADD_FAILURE() << "ScanCD returned";
    } catch (const ExitRequest& request) {
      EXPECT_EQ(request.status, c.status);
    }
  }
}

TEST_F(ProductTree, ModeChoosesHeadingAndPrompt) {
  struct Case {
    int mode;
    const char* heading;
    const char* prompt;
  };
  const Case cases[] = {
      {2, "Select which product to verify by entering the product number.",
       "Enter product number to verify:"},
      {3, "Select which product to remove by entering the package product.",
       "Enter product number to remove:"},
  };
  for (const Case& c : cases) {
    const Scan scan = RunScan(mount(), "\n", c.mode);
    EXPECT_EQ(scan.out, "\n" + std::string(c.heading) + "\n\n   1 - " + mount() + "/a\n   2 - " +
                            mount() + "/a/sub\n\n" + c.prompt + " [1] ");
  }
}

TEST(ScanCD, ListsEveryProductOfALongChainInThreePlaces) {
  ScratchDir dir;
  std::string relative = "cd";
  std::vector<std::string> rows;
  for (int level = 1; level <= 60; ++level) {
    relative += "/p" + std::to_string(level);
    dir.Write(relative + "/01.toc", "");
    rows.push_back(dir / relative);
  }
  const Scan scan = RunScan(dir / "cd", "60\n");
  EXPECT_EQ(scan.out, Listing(rows) + kPromptLoad);
  EXPECT_NE(scan.out.find("\n   7 - " + rows[6] + "\n"), std::string::npos);
  EXPECT_NE(scan.out.find("\n  12 - " + rows[11] + "\n"), std::string::npos);
  EXPECT_EQ(scan.result, rows[59]);
}

TEST(ScanCD, FirstNameThatOpensDecidesTheIndex) {
  struct Case {
    std::vector<const char*> names;
    int index;
  };
  const Case cases[] = {
      {{"01.toc", "01.TOC"}, 0},
      {{"01.TOC;1"}, 4},
      {{"01.TOC-1", "01.toc-1"}, 2},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    for (const char* name : c.names) dir.Write(std::string("cd/") + name, "");
    const Scan scan = RunScan(dir / "cd", "1\n");
    EXPECT_EQ(scan.out, Listing({dir / "cd"}) + kPromptLoad);  // listed once
    EXPECT_EQ(scan.index, c.index);
  }
}

TEST(ScanCD, FollowsLinksButNeverWalksADirectoryOnItsOwnPathAgain) {
  ScratchDir dir;
  dir.Write("cd/a/01.toc", "");
  dir.Write("other/01.toc;1", "");
  fs::create_directory_symlink("../../other", dir / "cd/a/link");
  fs::create_directory_symlink("..", dir / "cd/a/back");
  fs::create_directory_symlink(".", dir / "cd/a/link_to_self_is_skipped");
  fs::create_directory_symlink("../cd", dir / "other/up");
  fs::create_symlink("missing", dir / "cd/a/dangling");
  // Two directories that lead into each other: walked a bounded number of
  // times, since each stops at the one already on its path.
  dir.MakeDir("cd/a/x");
  dir.MakeDir("cd/a/y");
  fs::create_directory_symlink("../y", dir / "cd/a/x/to_y");
  fs::create_directory_symlink("../x", dir / "cd/a/y/to_x");

  const Scan scan = RunScan(dir / "cd", "2\n");
  EXPECT_EQ(scan.out, Listing({dir / "cd/a", dir / "cd/a/link"}) + kPromptLoad);
  EXPECT_EQ(scan.result, dir / "cd/a/link");
  EXPECT_EQ(scan.index, 1);
}

// Each directory is walked once in the whole walk, however many links lead
// to it: a chain of directories each holding two links to the next would
// otherwise be walked 2^depth times and its product listed as often.
TEST(ScanCD, LinkLatticeIsWalkedOnceAndEachProductListedOnce) {
  ScratchDir dir;
  constexpr int kDepth = 24;
  for (int level = 0; level <= kDepth; ++level) dir.MakeDir("store/d" + std::to_string(level));
  dir.Write("store/d6/01.toc", "");
  dir.Write("store/d" + std::to_string(kDepth) + "/01.TOC", "");
  dir.MakeDir("cd");
  fs::create_directory_symlink(dir / "store/d0", dir / "cd/a");
  fs::create_directory_symlink(dir / "store/d0", dir / "cd/b");
  for (int level = 0; level < kDepth; ++level) {
    const std::string here = "store/d" + std::to_string(level);
    const std::string next = dir / ("store/d" + std::to_string(level + 1));
    fs::create_directory_symlink(next, dir / (here + "/a"));
    fs::create_directory_symlink(next, dir / (here + "/b"));
  }
  const Scan scan = RunScan(dir / "cd", "2\n");
  std::size_t rows = 0;
  for (std::size_t at = scan.out.find(" - "); at != std::string::npos;
       at = scan.out.find(" - ", at + 1))
    ++rows;
  EXPECT_EQ(rows, 2u) << scan.out;
  EXPECT_EQ(scan.index, 3);
}

// Kernel file systems are not walked: a mount answer of /proc or /sys ends
// at once with nothing found.
TEST(ScanCD, ProcAndSysAreNotWalked) {
  for (const char* pseudo : {"/proc", "/sys"}) {
    struct stat info;
    if (stat(pseudo, &info) != 0) continue;
    const Scan scan = RunScan(pseudo, "1\n");
    EXPECT_EQ(scan.result, "") << pseudo;
    EXPECT_EQ(scan.out, "") << pseudo;
  }
}

TEST(ScanCD, NothingFoundPrintsNothingAndReadsNothing) {
  ScratchDir dir;
  dir.Write("cd/a/b/file", "");
  TestConsole t("1\n");
  DiscoveryMemory memory;
  const DiscoveryResult found = ScanCD(t.console, 1, kTocNames, dir / "cd", memory);
  EXPECT_EQ(ResultText(found), "");
  EXPECT_EQ(found.outcome, DiscoveryOutcome::kNothingFound);
  EXPECT_EQ(t.out.str(), "");
  EXPECT_EQ(t.in.tellg(), 0);
}

// The memory carries the index of the product directory recorded last into
// the next scan, which hands it back when it records nothing.
TEST(ScanCD, AScanThatRecordsNothingHandsBackTheIndexRecordedBefore) {
  ScratchDir dir;
  dir.Write("cd/a/01.TOC", "");
  dir.Write("empty/b/readme", "");
  DiscoveryMemory memory;
  TestConsole t("1\n");
  EXPECT_EQ(ScanCD(t.console, 1, kTocNames, dir / "cd", memory).name_variant_index, 3);
  const DiscoveryResult found = ScanCD(t.console, 1, kTocNames, dir / "empty", memory);
  EXPECT_EQ(found.outcome, DiscoveryOutcome::kNothingFound);
  EXPECT_EQ(found.name_variant_index, 3);
}

constexpr char kScanError[] = "\nError while scanning the CD-ROM mount point for Products\n";

TEST(ScanCD, MountPointThatCannotBeOpenedIsAScanError) {
  ScratchDir dir;
  const Scan scan = RunScan(dir / "missing", "1\n");
  EXPECT_EQ(scan.result, "");
  EXPECT_EQ(scan.outcome, DiscoveryOutcome::kScanFailed);
  EXPECT_EQ(scan.out, kScanError);
}

// A subdirectory that cannot be read stops the whole walk, products found
// before it included. Root reads every directory, so the scan runs in a
// child process as an unprivileged user.
TEST(ScanCD, UnreadableSubdirectoryIsAScanError) {
  ScratchDir dir;
  dir.Write("cd/a/01.toc", "");
  dir.MakeDir("cd/a/locked");
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "cd/a/locked").c_str(), 0), 0);

  const testing_support::ForkedRun run = testing_support::RunForked([&] {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const Scan scan = RunScan(dir / "cd", "1\n");
    return scan.result + "|" + scan.out;
  });
  chmod((dir / "cd/a/locked").c_str(), 0755);
  if (run.status == 3) GTEST_SKIP() << "cannot become an unprivileged user";
  ASSERT_EQ(run.status, 0);
  const std::string& report = run.text;
  EXPECT_EQ(report, std::string("|") + kScanError);
}

}  // namespace
}  // namespace installer
