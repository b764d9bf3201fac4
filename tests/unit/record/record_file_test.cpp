/*
 * Checks how the record of installed packages is stored in the installer's own directory and read
 * back. Writing goes through a temporary file that is renamed over the record, so readers see the
 * old record or the new one. WriteRecord does this in one call; StageRecord and
 * InstallStagedRecord split it, with DiscardStagedRecord as the way back. These functions return
 * nullopt on success and otherwise a text naming the file, the step and the system's error.
 * Reading yields a status, and for a record that cannot be used also the problem and where it
 * lies.
 */
#include "record/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "record/installer_directory.h"
#include "support/scratch.h"
#include "system/file_io.h"

namespace installer {
namespace {

using testing_support::ScratchDir;

// Records that differ only in the title are enough to tell which write a later read sees. The
// medium is 64 lower-case hex digits because the reader rejects another form.
Record OnePackage(const std::string& title) {
  RecordedPackage package;
  package.key = {"Base", title};
  package.product = "Product";
  package.medium = std::string(64, 'a');
  PathEntry entry;
  entry.path = "tools";
  entry.kind = PathKind::kDirectory;
  entry.mode = 0755;
  package.paths.push_back(entry);
  return {{package}};
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mode is then set explicitly to 0755: reading refuses a directory its group may write to,
    // and the mode from creation would depend on the umask.
    scratch_.MakeDir(std::string("install/") + kInstallerDirectoryText);
    ::chmod(Own().c_str(), 0755);
    // ReadInstalledRecord starts from the install directory and finds the installer's directory
    // below it; the functions that write take a descriptor of that inner directory.
    install_ = ::open((scratch_ / "install").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    own_ = ::open(Own().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(install_, 0);
    ASSERT_GE(own_, 0);
  }
  void TearDown() override {
    ::close(own_);
    ::close(install_);
  }
  std::string Own() const { return scratch_ / (std::string("install/") + kInstallerDirectoryText); }
  std::string At(const std::string& name) const { return Own() + "/" + name; }

  ScratchDir scratch_;
  int install_ = -1;
  int own_ = -1;
};

TEST_F(RecordFileTest, WrittenWholeAndReadBack) {
  EXPECT_EQ(ReadInstalledRecord(install_).status, RecordRead::Status::kAbsent);
  // A temporary file a killed writer left is replaced.
  testing_support::WriteFile(At(kRecordTemporaryName), "stale");
  ASSERT_EQ(WriteRecord(own_, OnePackage("Editor")), std::nullopt);
  const RecordRead read = ReadInstalledRecord(install_);
  ASSERT_EQ(read.status, RecordRead::Status::kRead) << read.problem;
  EXPECT_EQ(read.record, OnePackage("Editor"));
  EXPECT_FALSE(scratch_.Exists(std::string("install/") + kInstallerDirectoryText + "/" +
                               kRecordTemporaryName));
  struct stat status {};
  ASSERT_EQ(::stat(At(kRecordFileName).c_str(), &status), 0);
  // The mask removes the file type bits, leaving the permissions.
  EXPECT_EQ(status.st_mode & 07777, 0644U);  // any user's standard tools read it
}

// A write that fails leaves the record in place as it was, and no
// temporary file.
TEST_F(RecordFileTest, AFailedWriteChangesNothing) {
  ASSERT_EQ(WriteRecord(own_, OnePackage("Editor")), std::nullopt);
  class FullDisk : public FileIo {
   public:
    // Failing with -1 and errno set is how write(2) reports a full disk, so the writer takes its
    // ordinary error path.
    ssize_t Write(int, const void*, std::size_t) override {
      errno = ENOSPC;
      return -1;
    }
  } full;
  {
    // The replacement lasts only for this block, so the read after it uses real file access again.
    const ScopedFileIo scoped(full);
    EXPECT_EQ(WriteRecord(own_, OnePackage("Viewer")),
              std::string("record.new: write: No space left on device"));
  }
  EXPECT_EQ(ReadRecord(own_).record, OnePackage("Editor"));
  EXPECT_FALSE(scratch_.Exists(std::string("install/") + kInstallerDirectoryText + "/" +
                               kRecordTemporaryName));
}

TEST_F(RecordFileTest, StagedUntilInstalledOrDiscarded) {
  ASSERT_EQ(WriteRecord(own_, OnePackage("Editor")), std::nullopt);
  ASSERT_EQ(StageRecord(own_, OnePackage("Viewer")), std::nullopt);
  // Staging touches only the temporary file, so the old record is still the one in force.
  EXPECT_EQ(ReadRecord(own_).record, OnePackage("Editor"));
  ASSERT_EQ(DiscardStagedRecord(own_), std::nullopt);
  // After the discard there is no temporary file to rename, and the failure leaves the record
  // alone.
  EXPECT_EQ(InstallStagedRecord(own_),
            std::string("record.new: rename: No such file or directory"));
  ASSERT_EQ(StageRecord(own_, OnePackage("Viewer")), std::nullopt);
  ASSERT_EQ(InstallStagedRecord(own_), std::nullopt);
  EXPECT_EQ(ReadRecord(own_).record, OnePackage("Viewer"));
}

// The link case fails with the error for the link itself, not with "No such file" for its missing
// target, so the record is not read through a link. In the last case there is no record at all,
// yet the status is untrusted and not absent: the directory's permissions are judged before the
// record is looked for.
TEST_F(RecordFileTest, WhatCannotBeUsedIsNamed) {
  using Status = RecordRead::Status;
  struct Case {
    std::string name;
    std::function<void()> make;
    Status status;
    std::string problem;
    // Cases that leave this out expect the record's path; only the last one names the directory.
    std::string where = std::string(kInstallerDirectoryText) + "/record";
  };
  const std::string record = At(kRecordFileName);
  const std::vector<Case> cases = {
      {"damaged", [&] { testing_support::WriteFile(record, "plx-installer-record\t1\n"); },
       Status::kDamaged, "cut short: no end line"},
      {"unknown version", [&] { testing_support::WriteFile(record, "plx-installer-record\t9\n"); },
       Status::kUnknownVersion, "line 1: version 9; this installer reads version 1"},
      {"a directory", [&] { ::mkdir(record.c_str(), 0755); }, Status::kUnreadable,
       "Is a directory"},
      {"a link", [&] { ::symlink("elsewhere", record.c_str()); }, Status::kUnreadable,
       "Too many levels of symbolic links"},
      {"writable by others",
       [&] {
         ASSERT_EQ(WriteRecord(own_, OnePackage("Editor")), std::nullopt);
         ::chmod(record.c_str(), 0666);
       },
       Status::kUntrusted, "writable by others"},
      {"its directory writable by its group", [&] { ::chmod(Own().c_str(), 0775); },
       Status::kUntrusted, "writable by its group", kInstallerDirectoryText},
  };
  for (const Case& c : cases) {
    c.make();
    const RecordRead read = ReadInstalledRecord(install_);
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(read.problem, c.problem) << c.name;
    EXPECT_EQ(read.where, c.where) << c.name;
    ::chmod(Own().c_str(), 0755);
    // The path must be free for the next case, since mkdir and symlink fail on an existing name.
    // unlink does not remove a directory, hence the rmdir.
    if (::unlink(record.c_str()) != 0) ::rmdir(record.c_str());
  }
}

// The expected name doubles as the file's content, which shows that the record itself was moved.
// In the second round record.aside.1 is taken, so the number goes up to 2.
TEST_F(RecordFileTest, AnOldRecordIsSetAsideUnderAFreeName) {
  std::string aside;
  for (const char* expected : {"record.aside.1", "record.aside.2"}) {
    testing_support::WriteFile(At(kRecordFileName), expected);
    ASSERT_EQ(SetRecordAside(own_, aside), std::nullopt);
    EXPECT_EQ(aside, expected);
    EXPECT_EQ(testing_support::ReadFile(At(aside)), expected);
  }
  EXPECT_EQ(ReadRecord(own_).status, RecordRead::Status::kAbsent);
}

}  // namespace
}  // namespace installer
