/*
 * Checks how a path under an open root directory is turned into a PathEntry, and how a recorded
 * entry is later compared with what is on disk. The fixture builds a small tree with a file, a
 * directory, links and a fifo, whose modes, contents and times are set to known values.
 * GatherEntry looks a path up from the root's descriptor, EntryOfObject describes an object that
 * is already open, and ExamineRecorded reports which recorded fields no longer match.
 */
#include "record/path_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "record/changes.h"
#include "support/scratch.h"

namespace installer {
namespace {

using testing_support::ScratchDir;

class PathEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = MakeTree("tree"); }
  void TearDown() override { ::close(root_); }

  // A small tree at `name` in the scratch directory, opened.
  int MakeTree(const std::string& name) {
    // The caller owns the descriptor this returns and has to close it. The checks here are EXPECT
    // rather than ASSERT because a fatal assertion can only be used in a function returning void.
    const std::string tree = scratch_ / name;
    scratch_.Write(name + "/tools/edit", "hello\n");
    scratch_.MakeDir(name + "/tools/sub");
    EXPECT_EQ(::symlink("edit", (tree + "/tools/current").c_str()), 0);
    EXPECT_EQ(::symlink("tools", (tree + "/via").c_str()), 0);
    EXPECT_EQ(::mkfifo((tree + "/tools/pipe").c_str(), 0640), 0);
    EXPECT_EQ(::chmod((tree + "/tools/edit").c_str(), 0754), 0);
    // UTIME_OMIT leaves the access time alone and only the modification time is set. This has to
    // come after the file is written, since writing would move the time again.
    const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
    EXPECT_EQ(::utimensat(AT_FDCWD, (tree + "/tools/edit").c_str(), times, 0), 0);
    const int fd = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
  }

  ScratchDir scratch_;
  int root_ = -1;
};

// Fields that do not apply to a kind stay empty or 0: a link has no checksum, a file no link
// target, and a directory has size 0 whatever the file system reports. A link's size is the length
// of its target, so "edit" gives 4.
TEST_F(PathEntryTest, GathersEveryFieldOfEachKind) {
  const EntryLookup file = GatherEntry(root_, "tools/edit");
  ASSERT_EQ(file.status, EntryLookup::Status::kPresent);
  EXPECT_EQ(file.entry.path, "tools/edit");
  EXPECT_EQ(file.entry.kind, PathKind::kFile);
  EXPECT_EQ(file.entry.size, 6U);
  // sha256sum of "hello\n".
  EXPECT_EQ(file.entry.sha256, "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03");
  EXPECT_EQ(file.entry.mode, 0754U);
  EXPECT_EQ(file.entry.uid, ::geteuid());
  EXPECT_EQ(file.entry.gid, ::getegid());
  EXPECT_EQ(file.entry.mtime_seconds, 1234567890);
  EXPECT_EQ(file.entry.mtime_nanoseconds, 123456789U);
  EXPECT_TRUE(file.entry.link_target.empty());

  const EntryLookup link = GatherEntry(root_, "tools/current");
  ASSERT_EQ(link.status, EntryLookup::Status::kPresent);
  EXPECT_EQ(link.entry.kind, PathKind::kLink);
  EXPECT_EQ(link.entry.link_target, "edit");
  EXPECT_EQ(link.entry.size, 4U);
  EXPECT_TRUE(link.entry.sha256.empty());

  const EntryLookup dir = GatherEntry(root_, "tools/sub");
  ASSERT_EQ(dir.status, EntryLookup::Status::kPresent);
  EXPECT_EQ(dir.entry.kind, PathKind::kDirectory);
  EXPECT_EQ(dir.entry.size, 0U);

  const EntryLookup fifo = GatherEntry(root_, "tools/pipe");
  ASSERT_EQ(fifo.status, EntryLookup::Status::kPresent);
  EXPECT_EQ(fifo.entry.kind, PathKind::kFifo);
  EXPECT_EQ(fifo.entry.mode, 0640U);
}

// A missing parent and a parent that is a plain file both mean absent. A link in the middle of a
// path is different: via leads to tools, where edit exists, yet the lookup stops with ELOOP. Only
// as the last component is a link described, as itself.
TEST_F(PathEntryTest, NeverFollowsALink) {
  EXPECT_EQ(GatherEntry(root_, "missing").status, EntryLookup::Status::kAbsent);
  EXPECT_EQ(GatherEntry(root_, "tools/edit/below").status, EntryLookup::Status::kAbsent);
  EXPECT_EQ(GatherEntry(root_, "tools/missing/below").status, EntryLookup::Status::kAbsent);
  const EntryLookup through = GatherEntry(root_, "via/edit");
  EXPECT_EQ(through.status, EntryLookup::Status::kUnreadable);
  EXPECT_EQ(through.error, ELOOP);
  EXPECT_EQ(GatherEntry(root_, "via").entry.kind, PathKind::kLink);
}

TEST_F(PathEntryTest, AnObjectHeldOpenGivesTheSameEntry) {
  const int fd = ::open((scratch_ / "tree/tools/edit").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char byte;
  ASSERT_EQ(::read(fd, &byte, 1), 1);  // the offset does not matter
  EXPECT_EQ(EntryOfObject(fd, "tools/edit").entry, GatherEntry(root_, "tools/edit").entry);
  ::close(fd);
  // O_PATH with O_NOFOLLOW opens the link itself; a plain open would follow it to tools/edit.
  const int link =
      ::open((scratch_ / "tree/tools/current").c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  ASSERT_GE(link, 0);
  EXPECT_EQ(EntryOfObject(link, "tools/current").entry, GatherEntry(root_, "tools/current").entry);
  ::close(link);
}

// What an administrator does to a path after the load, and the words the
// record's comparison gives for it.
TEST_F(PathEntryTest, ChangesSinceTheRecordAreNamed) {
  struct Case {
    std::string path;
    std::function<void(const std::string& at)> change;
    std::vector<std::string_view> words;
  };
  const std::vector<Case> cases = {
      {"tools/edit", [](const std::string&) {}, {}},
      {"tools/edit",
       [](const std::string& at) {
         testing_support::WriteFile(at, "hello\n");  // same bytes, a new time
       },
       {"modification time"}},
      {"tools/edit",
       [](const std::string& at) { testing_support::WriteFile(at, "HELLO\n"); },
       {"content", "modification time"}},
      {"tools/edit",
       [](const std::string& at) { testing_support::WriteFile(at, "hi\n"); },
       {"content", "modification time", "size"}},
      {"tools/edit", [](const std::string& at) { ::chmod(at.c_str(), 0700); }, {"mode"}},
      {"tools/edit",
       [](const std::string& at) {
         ::unlink(at.c_str());
         ::mkdir(at.c_str(), 0755);
       },
       {"kind"}},
      {"tools/current",
       [](const std::string& at) {
         ::unlink(at.c_str());
         ::symlink("view", at.c_str());
       },
       {"modification time", "link target"}},
      // A directory's time follows its entries: not a change.
      {"tools/sub",
       [](const std::string& at) { testing_support::WriteFile(at + "/new", "x"); },
       {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string name = "case" + std::to_string(i);
    // A new tree for each case keeps one change from showing up in the next comparison.
    const int root = MakeTree(name);
    const std::string at = scratch_ / (name + "/" + c.path);
    // Whatever the clock's grain, the time moves when the test says so.
    const timespec old_times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ::utimensat(AT_FDCWD, at.c_str(), old_times, AT_SYMLINK_NOFOLLOW);
    // The entry is gathered after the time is set back to second 1000 and before the change.
    // Gathered earlier, it would hold a time the test itself had altered, and the unchanged case
    // would fail.
    const PathEntry recorded = GatherEntry(root, c.path).entry;
    c.change(at);
    const RecordedPathState now = ExamineRecorded(root, recorded);
    EXPECT_TRUE(now.present) << name;
    EXPECT_EQ(DifferenceWords(now.differs), c.words) << name << ": " << c.path;
    ::close(root);
  }
  // Only the path is filled in: it is enough to find that nothing is there.
  PathEntry missing;
  missing.path = "missing";
  EXPECT_FALSE(ExamineRecorded(root_, missing).present);
}

}  // namespace
}  // namespace installer
