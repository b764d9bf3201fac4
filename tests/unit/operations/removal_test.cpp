/*
 * Runs RunREM on small directory trees and checks both its console report and what is left on
 * disk. A test builds the tree in a Scene, joins toc entry lines into a selection and calls
 * Remove, which stores the selection in a file, enters the install directory and runs the removal
 * there. The tree must stand before that call; the report is read from the Scene's console
 * afterwards. The remove command really runs unless a test passes its own runner, as the tests for
 * a failing command do.
 */
#include "operations/removal.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "doubles/child_process.h"
#include "doubles/test_console.h"
#include "support/program_runner.h"
#include "support/scratch.h"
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

// Entry reports end in a newline themselves, so the leading one here makes a blank line before the
// closing message, even when no entry printed anything.
const std::string kFinished = "\nFinished removing package(s)\n";

// Builds one selection line: kind F or D for file or directory, then a flag, where O and * ask for
// removal and R leaves the path alone. The path starts at column 80, counted from 0, and tests
// that cut a line with substr depend on that.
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
    // The selection lies beside the install directory, not in it, so that a listing of the install
    // directory can come out empty after a removal.
    root.Write("pak", selection);
    InDirectory in(root / "install");
    return ExitStatusOf([&] { RunREM(t.console, other ? *other : runner, root / "pak", list); });
  }

  ScratchDir root;
  PosixCommandRunner runner;
  // Output collects here over the life of the Scene, so a second removal needs a fresh Scene to
  // compare a whole report.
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
  ASSERT_EQ(symlink("nowhere/", s.In("danglingdir").c_str()), 0);
  // Links whose targets an earlier entry of the same removal deletes.
  ASSERT_EQ(symlink("a.txt", s.In("to_deleted_file").c_str()), 0);
  ASSERT_EQ(symlink("tree", s.In("to_deleted_dir").c_str()), 0);
  // A link to a directory that no entry names: the link goes, the
  // directory and what it holds stay.
  s.Write("shared/data");
  ASSERT_EQ(symlink("shared", s.In("to_shared").c_str()), 0);
  ASSERT_EQ(symlink("shared/data", s.In("to_shared_data").c_str()), 0);

  // The order matters. The R entries for keep and tree print nothing, and tree still goes by its
  // later * entry. a.txt and tree are deleted before the links to them, so those links dangle when
  // their turn comes, and tree/x/y is already gone with tree when the last entry names it. The
  // kind is not binding both ways: an F entry does not delete the directory somedir, but a D entry
  // deletes plainfile.
  const std::string selection =
      Entry('F', 'R', "keep") + Entry('D', 'R', "tree") + Entry('F', 'O', "a.txt") +
      Entry('F', '*', "gone.txt") + Entry('F', 'O', "somedir") + Entry('D', '*', "tree") +
      Entry('D', 'O', "nodir") + Entry('D', 'O', "plainfile") + Entry('F', 'O', "link") +
      Entry('F', 'O', "dangling") + Entry('D', '*', "danglingdir") +
      Entry('F', '*', "to_deleted_file") + Entry('D', '*', "to_deleted_dir") +
      Entry('D', '*', "to_shared") + Entry('F', '*', "to_shared_data") +
      Entry('F', '*', "tree/x/y");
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
      "  Deleted: dangling\n"
      "  Deleted: danglingdir\n"
      "  Deleted: to_deleted_file\n"
      "  Deleted: to_deleted_dir\n"
      "  Deleted: to_shared\n"
      "  Deleted: to_shared_data\n"
      "Warning: File does not exist, File: tree/x/y\n" +
      kFinished;
  EXPECT_EQ(s.t.out.str(), expected) << Diff(expected, s.t.out.str());
  EXPECT_TRUE(s.Has("keep"));
  EXPECT_TRUE(s.Has("somedir"));
  EXPECT_TRUE(s.Has("target"));
  EXPECT_EQ(s.root.List("install/shared"), std::vector<std::string>{"data"});
  EXPECT_FALSE(s.root.Exists("install/nowhere"));
  for (const char* gone : {"a.txt", "tree", "plainfile", "link", "dangling", "danglingdir",
                           "to_deleted_file", "to_deleted_dir", "to_shared", "to_shared_data"}) {
    // lstat looks at the link itself. A check that follows links would call a leftover dangling
    // link gone.
    struct stat info;
    EXPECT_NE(lstat(s.In(gone).c_str(), &info), 0) << gone;
  }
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

// These names look like options to a command. The remove command gets a -- before the path, which
// makes rm take even -rf and -- as plain names.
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
  // Absolute paths and paths with a .. component are refused, even sub/.., which leads no further
  // than the install directory itself. Names that merely begin with two dots, such as ..hidden,
  // are ordinary and get deleted.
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
      "Warning: Unable to delete file: " +
      absolute_file +
      "\n"
      "Warning: Directory delete error, Directory: " +
      absolute_dir +
      "\n"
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

// A link as a directory component could lead anywhere: such a path is not
// deleted. A link as the final component is removed itself.
TEST(RemovalTest, LinksAreNeverFollowedOutOfTheInstallDirectory) {
  Scene s;
  s.root.Write("outside/keep.txt", "x");
  s.root.Write("outside/tree/file", "x");
  s.root.Write("outside/dir/file", "x");
  s.Write("real/inner");
  // A relative target is resolved from the directory that holds the link, so this one leads to
  // outside beside install, and the link under real needs one more step up.
  ASSERT_EQ(symlink("../outside", s.In("link").c_str()), 0);
  ASSERT_EQ(symlink(s.root.path().c_str(), s.In("absolute").c_str()), 0);
  ASSERT_EQ(symlink("../../outside/dir", s.In("real/dirlink").c_str()), 0);
  ASSERT_EQ(symlink("../outside/keep.txt", s.In("filelink").c_str()), 0);
  // A trailing slash makes a link stand for its directory, so real/dirlink/ is refused while
  // real/dirlink removes the link. The refused forms come first; after the link is gone they would
  // test something else. link/nothing is refused rather than reported missing, although its target
  // does not exist, while missing/x and real/inner/x pass through no link and count as missing.
  const std::string selection =
      Entry('F', 'O', "link/keep.txt") + Entry('D', 'O', "link/tree") +
      Entry('D', '*', "absolute/outside") + Entry('F', '*', "link/") +
      Entry('D', '*', "real/dirlink/") + Entry('F', '*', "real/dirlink/file") +
      Entry('D', '*', "link/nothing") + Entry('D', 'O', "real/dirlink") +
      Entry('F', 'O', "filelink") + Entry('D', 'O', "missing/x") + Entry('F', 'O', "real/inner/x");
  EXPECT_EQ(s.Remove(selection, true), -1);
  const std::string expected =
      "\n"
      "Warning: Unable to delete file: link/keep.txt\n"
      "Warning: Directory delete error, Directory: link/tree\n"
      "Warning: Directory delete error, Directory: absolute/outside\n"
      "Warning: Unable to delete file: link/\n"
      "Warning: Directory delete error, Directory: real/dirlink/\n"
      "Warning: Unable to delete file: real/dirlink/file\n"
      "Warning: Directory delete error, Directory: link/nothing\n"
      "  Deleted: real/dirlink\n"
      "  Deleted: filelink\n"
      "Warning: Directory does not exist, Directory: missing/x\n"
      "Warning: File does not exist, File: real/inner/x\n" +
      kFinished;
  EXPECT_EQ(s.t.out.str(), expected) << Diff(expected, s.t.out.str());
  EXPECT_EQ(s.root.List("outside"),
            (std::vector<std::string>{"dir/", "dir/file", "keep.txt", "tree/", "tree/file"}));
  EXPECT_TRUE(s.Has("link"));
  EXPECT_FALSE(s.Has("real/dirlink"));
  EXPECT_FALSE(s.Has("filelink"));
}

// A line longer than the reader's lines is read in pieces; the first piece
// of a directory entry "X/sub..." could end just after "X". It is never
// acted on; the rest is read as a further entry, with whatever it holds.
TEST(RemovalTest, LineCutShortIsNeverActedOn) {
  Scene s;
  s.Write("X/sub/file");
  s.Write("X/other");
  s.Write("Y/file");
  // With the 80 columns of head, X and 430 slashes the first piece is 511 characters long. Its
  // path still names X, so acting on it would delete the whole tree. The rest, sub and a newline,
  // ends before column 80 and names nothing.
  const std::string head = Entry('D', 'O', "").substr(0, 80);
  // The cut falls right after "X": columns 80 to 510 hold 431 characters.
  const std::string cut_dir = head + "X" + std::string(430, '/') + "sub\n";
  // A file entry whose second piece is an entry line of its own, as in a
  // selection file where the cut piece was copied without a newline.
  const std::string second = Entry('F', 'O', "Y").substr(0, 80);
  // Here too the first piece is 80 + 431 = 511 characters. What follows has its own 80 columns and
  // the path Y/file, so it is carried out as a normal entry.
  const std::string cut_file =
      Entry('F', 'O', "").substr(0, 80) + std::string(431, 'a') + second + "Y/file\n";
  EXPECT_EQ(s.Remove(cut_dir + cut_file + Entry('F', 'O', "X/other"), true), -1);
  const std::string expected =
      "\n"
      "Warning: Directory delete error, Directory: X" +
      std::string(430, '/') +
      "\n"
      "Warning: Unable to delete file: " +
      std::string(431, 'a') +
      "\n"
      "  Deleted: Y/file\n"
      "  Deleted: X/other\n" +
      kFinished;
  EXPECT_EQ(s.t.out.str(), expected) << Diff(expected, s.t.out.str());
  EXPECT_TRUE(s.Has("X/sub/file"));
  EXPECT_FALSE(s.Has("Y/file"));
}

// A line that reaches column 80 has a path, empty when its field starts
// with a blank; a line that ends sooner names nothing.
TEST(RemovalTest, EmptyPathIsReportedMissingAShortLineIsSkipped) {
  Scene s;
  s.Write("a");
  // Five lines give four warnings: the last is cut to 79 characters and is skipped. The blank
  // before a makes the path empty, so the existing file a must survive.
  const std::string selection = Entry('F', 'O', " a") + Entry('D', 'O', " a") +
                                Entry('F', 'O', "") + Entry('D', 'O', "") +
                                Entry('F', 'O', "").substr(0, 79) + "\n";
  EXPECT_EQ(s.Remove(selection, true), -1);
  const std::string expected =
      "\n"
      "Warning: File does not exist, File: \n"
      "Warning: Directory does not exist, Directory: \n"
      "Warning: File does not exist, File: \n"
      "Warning: Directory does not exist, Directory: \n" +
      kFinished;
  EXPECT_EQ(s.t.out.str(), expected) << Diff(expected, s.t.out.str());
  EXPECT_TRUE(s.Has("a"));
}

// A bind mount of a directory outside, at a directory entry or below one:
// the remove command would empty it. Runs in a private mount namespace.
TEST(RemovalTest, MountPointsAreNeverEmptied) {
  Scene s;
  s.root.Write("outside/precious", "x");
  s.root.MakeDir("install/mounted");
  s.Write("holder/sub/.keep");
  s.Write("holder/file");
  s.Write("plain/file");
  // The mounts are made in a forked child, so the test process keeps its own view of the file
  // system. The child's report comes back as run.text.
  const testing_support::ForkedRun run = testing_support::RunForked([&] {
    // A new namespace can still pass mounts on to the one it was copied from; making everything
    // private stops that. Both calls need privileges, and status 3 tells the parent to skip the
    // test. _exit leaves without running the exit handlers inherited from the test process.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(3);
    const std::string outside = s.root / "outside";
    // A bind mount within one file system keeps the same device number, so the --one-file-system
    // option of rm does not notice it.
    if (mount(outside.c_str(), s.In("mounted").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(outside.c_str(), s.In("holder/sub").c_str(), nullptr, MS_BIND, nullptr) != 0)
      _exit(3);
    s.Remove(Entry('D', 'O', "mounted") + Entry('D', 'O', "holder") + Entry('D', 'O', "plain"),
             true);
    return s.t.out.str();
  });
  if (run.status == 3) GTEST_SKIP() << "no private mount namespace with bind mounts here";
  ASSERT_EQ(run.status, 0);
  const std::string& report = run.text;
  EXPECT_EQ(report,
            "\n"
            "Warning: Directory delete error, Directory: mounted\n"
            "Warning: Directory delete error, Directory: holder\n"
            "  Deleted: plain\n" +
                kFinished);
  EXPECT_TRUE(s.root.Exists("outside/precious"));
  // holder/file is an ordinary file beside the mount point, and it stays: a mount anywhere below
  // keeps the whole directory from being emptied, not just the mounted part.
  EXPECT_TRUE(s.Has("holder/file"));
}

TEST(RemovalTest, DirectoryStillThereAfterTheRemoveCommandIsReported) {
  Scene s;
  s.Write("dir/file");
  // The wait status of a program that exited with code 127. This runner only records the command,
  // so dir is still there afterwards.
  RecordingRunner does_nothing(127 << 8);
  EXPECT_EQ(s.Remove(Entry('D', 'O', "dir"), true, &does_nothing), -1);
  EXPECT_EQ(does_nothing.programs, (std::vector<std::vector<std::string>>{
                                       {"/bin/rm", "-rf", "--one-file-system", "--", "dir"}}));
  EXPECT_EQ(s.t.out.str(), "\nWarning: Directory delete error, Directory: dir\n" + kFinished);
}

// Stands for a system that cannot start a process: the command is recorded, then the call fails
// with -1 and errno, whose text the removal is expected to print.
class ForkFails : public RecordingRunner {
 public:
  int RunProgram(const std::vector<std::string>& argv) override {
    programs.push_back(argv);
    // Set after push_back, which may allocate and change errno.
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
  // The first failure stops the loop: dir2 is not tried and the later file entry is not carried
  // out, though it needs no directory removed. RunREM still prints its closing message and returns
  // without exiting.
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
  // Set up by hand, because Remove would first create the selection file that has to be missing
  // here.
  InDirectory in(unreadable.root / "install");
  const std::string missing = unreadable.root / "none";
  EXPECT_EQ(ExitStatusOf([&] { RunREM(unreadable.t.console, unreadable.runner, missing, true); }),
            1);
  // The opening newline is already out when the selection fails to open. Unlike a failed command,
  // this exits with status 1 and prints no closing message.
  EXPECT_EQ(unreadable.t.out.str(), "\n");
  EXPECT_EQ(unreadable.t.err.str(), missing + ": No such file or directory\n");
}

}  // namespace
}  // namespace installer
