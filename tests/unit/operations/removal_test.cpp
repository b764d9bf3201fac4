#include "operations/removal.h"

#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/scratch.h"
#include "doubles/test_console.h"
#include "support/toc_builder.h"
#include "unit/operations/operations_fixture.h"

namespace installer {
namespace {

using operations_test::ExitStatusOf;
using operations_test::InDirectory;
using operations_test::RecordingRunner;
using testing_support::Diff;
using testing_support::ScratchDir;
using testing_support::TestConsole;
using testing_support::TocEntry;

const std::string kFinished = "\nFinished removing package(s)\n";

std::string Entry(char kind, char flag, const std::string& path) {
  return TocEntry(1, kind, flag, "Tools", "02", 0, path);
}

// The install directory lies inside `root`, so that something stands
// beside it that an entry might reach out to.
struct Scene {
  Scene() { root.MakeDir("install"); }
  std::string In(const std::string& relative) const { return root / ("install/" + relative); }
  bool Has(const std::string& relative) const { return root.Exists("install/" + relative); }
  void Write(const std::string& relative) const { root.Write("install/" + relative, "x"); }

  // Runs RunREM in the install directory; the exit status, or -1.
  int Remove(const std::string& selection, bool list, CommandRunner* other = nullptr) {
    root.Write("pak", selection);
    InDirectory in(root / "install");
    return ExitStatusOf([&] { RunREM(t.console, other ? *other : runner, root / "pak", list); });
  }

  ScratchDir root;
  PosixCommandRunner runner;
  TestConsole t;
};

TEST(RemovalTest, EveryKindOfEntryWithTheListFlag) {
  Scene s;
  s.Write("keep");
  s.Write("a.txt");
  s.root.MakeDir("install/somedir");
  s.Write("tree/x/y");
  s.Write("tree/unnamed");
  s.Write("plainfile");
  s.Write("target");
  ASSERT_EQ(symlink("target", s.In("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", s.In("dangling").c_str()), 0);

  const std::string selection =
      Entry('F', 'R', "keep") + Entry('D', 'R', "tree") + Entry('F', 'O', "a.txt") +
      Entry('F', '*', "gone.txt") + Entry('F', 'O', "somedir") + Entry('D', '*', "tree") +
      Entry('D', 'O', "nodir") + Entry('D', 'O', "plainfile") + Entry('F', 'O', "link") +
      Entry('F', 'O', "dangling") + Entry('F', '*', "tree/x/y");
  EXPECT_EQ(s.Remove(selection, true), -1);
  const std::string expected =
      "\n"
      "  Deleted: a.txt\n"
      "Warning: File does not exist, File: gone.txt\n"
      "Warning: Unable to delete file: somedir\n"
      "  Deleted: tree\n"
      "Warning: Directory does not exist, Directory: nodir\n"
      "  Deleted: plainfile\n"
      "  Deleted: link\n"
      "Warning: File does not exist, File: dangling\n"
      "Warning: File does not exist, File: tree/x/y\n" +
      kFinished;
  EXPECT_EQ(s.t.out.str(), expected) << Diff(expected, s.t.out.str());
  EXPECT_TRUE(s.Has("keep"));
  EXPECT_TRUE(s.Has("somedir"));
  EXPECT_TRUE(s.Has("target"));
  EXPECT_TRUE(s.Has("dangling"));
  for (const char* gone : {"a.txt", "tree", "plainfile", "link"}) EXPECT_FALSE(s.Has(gone)) << gone;
}

TEST(RemovalTest, WithoutTheListFlagSuccessIsSilent) {
  Scene s;
  s.Write("a");
  s.Write("dir/b");
  // A line that ends before column 80 names nothing to remove.
  const std::string short_line = Entry('F', 'O', "").substr(0, 60) + "\n";
  EXPECT_EQ(s.Remove(Entry('F', 'O', "a") + short_line + Entry('D', 'O', "dir"), false), -1);
  EXPECT_EQ(s.t.out.str(), "\n" + kFinished);
  EXPECT_FALSE(s.Has("a"));
  EXPECT_FALSE(s.Has("dir"));
}

TEST(RemovalTest, NamesBeginningWithDashAreRemovedAsPaths) {
  Scene s;
  s.Write("-y");
  s.Write("-x/inside");
  s.Write("-rf/inside");
  s.Write("--/inside");
  EXPECT_EQ(s.Remove(Entry('F', 'O', "-y") + Entry('D', 'O', "-x") + Entry('D', 'O', "-rf") +
                         Entry('D', 'O', "--"),
                     true),
            -1);
  EXPECT_EQ(s.t.out.str(),
            "\n  Deleted: -y\n  Deleted: -x\n  Deleted: -rf\n  Deleted: --\n" + kFinished);
  EXPECT_EQ(s.root.List("install"), std::vector<std::string>{});
}

TEST(RemovalTest, NothingOutsideTheInstallDirectoryIsDeleted) {
  Scene s;
  s.root.Write("outside", "x");
  s.root.Write("outsidedir/file", "x");
  s.Write("sub/file");
  s.Write("..hidden");
  s.Write("..dir/file");
  const std::string absolute_file = s.root / "outside";
  const std::string absolute_dir = s.root / "outsidedir";
  EXPECT_EQ(s.Remove(Entry('F', 'O', "../outside") + Entry('D', 'O', "../outsidedir") +
                         Entry('F', 'O', absolute_file) + Entry('D', 'O', absolute_dir) +
                         Entry('D', 'O', "sub/../../outsidedir") + Entry('F', 'O', "sub/..") +
                         Entry('F', 'O', "..hidden") + Entry('D', 'O', "..dir"),
                     true),
            -1);
  const std::string expected =
      "\n"
      "Warning: Unable to delete file: ../outside\n"
      "Warning: Directory delete error, Directory: ../outsidedir\n"
      "Warning: Unable to delete file: " + absolute_file + "\n"
      "Warning: Directory delete error, Directory: " + absolute_dir + "\n"
      "Warning: Directory delete error, Directory: sub/../../outsidedir\n"
      "Warning: Unable to delete file: sub/..\n"
      "  Deleted: ..hidden\n"
      "  Deleted: ..dir\n" +
      kFinished;
  EXPECT_EQ(s.t.out.str(), expected) << Diff(expected, s.t.out.str());
  EXPECT_TRUE(s.root.Exists("outside"));
  EXPECT_TRUE(s.root.Exists("outsidedir/file"));
  EXPECT_TRUE(s.Has("sub/file"));
}

TEST(RemovalTest, DirectoryStillThereAfterTheRemoveCommandIsReported) {
  Scene s;
  s.Write("dir/file");
  RecordingRunner does_nothing(127 << 8);
  EXPECT_EQ(s.Remove(Entry('D', 'O', "dir"), true, &does_nothing), -1);
  EXPECT_EQ(does_nothing.programs,
            (std::vector<std::vector<std::string>>{{"/bin/rm", "-rf", "--", "dir"}}));
  EXPECT_EQ(s.t.out.str(), "\nWarning: Directory delete error, Directory: dir\n" + kFinished);
}

class ForkFails : public RecordingRunner {
 public:
  int RunProgram(const std::vector<std::string>& argv) override {
    programs.push_back(argv);
    errno = EAGAIN;
    return -1;
  }
};

TEST(RemovalTest, NoChildProcessEndsTheRemoval) {
  Scene s;
  s.Write("dir1/file");
  s.Write("dir2/file");
  s.Write("file");
  ForkFails runner;
  EXPECT_EQ(s.Remove(Entry('D', 'O', "dir1") + Entry('D', 'O', "dir2") + Entry('F', 'O', "file"),
                     true, &runner),
            -1);
  EXPECT_EQ(runner.programs.size(), 1u);
  EXPECT_EQ(s.t.err.str(), "install: Resource temporarily unavailable\n");
  EXPECT_EQ(s.t.out.str(), "\n" + kFinished);
  EXPECT_TRUE(s.Has("file"));
}

TEST(RemovalTest, EmptyOrUnreadableSelection) {
  Scene s;
  EXPECT_EQ(s.Remove("", true), -1);
  EXPECT_EQ(s.t.out.str(), "\n" + kFinished);

  Scene unreadable;
  InDirectory in(unreadable.root / "install");
  const std::string missing = unreadable.root / "none";
  EXPECT_EQ(ExitStatusOf([&] { RunREM(unreadable.t.console, unreadable.runner, missing, true); }),
            1);
  EXPECT_EQ(unreadable.t.out.str(), "\n");
  EXPECT_EQ(unreadable.t.err.str(), missing + ": No such file or directory\n");
}

}  // namespace
}  // namespace installer
