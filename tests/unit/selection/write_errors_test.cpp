// Every step that writes a working file stops the run when the file system
// refuses a write, a truncation or a close: the file is named with the
// error on the error stream and the run ends with status 1.
#include <cerrno>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "operations/verification.h"
#include "selection/package_selection.h"
#include "selection_fixture.h"
#include "system/file_io.h"

namespace installer {
namespace {

using testing_support::TestConsole;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// The file system as it is, except the one call that fails with `error`.
class FailingIo : public FileIo {
 public:
  // One value can cover several calls: kWrite makes both Write and CopyRange fail, so a step is
  // caught whichever of the two it copies with.
  enum class Call { kWrite, kTruncate, kClose, kRead };
  FailingIo(Call call, int error) : call_(call), error_(error) {}

  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    if (call_ == Call::kRead) return Fail();
    return FileIo::Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (call_ == Call::kWrite) return Fail();
    return FileIo::Write(fd, data, size);
  }
  ssize_t CopyRange(int in, off_t* in_offset, int out, std::size_t size) override {
    if (call_ == Call::kWrite) return Fail();
    return FileIo::CopyRange(in, in_offset, out, size);
  }
  int Truncate(int fd, off_t length) override {
    if (call_ == Call::kTruncate) return static_cast<int>(Fail());
    return FileIo::Truncate(fd, length);
  }
  int Close(int fd) override {
    if (call_ == Call::kClose) {
      // The descriptor is really closed before the failure is reported, so the cases leave none
      // open. Fail comes second because the real close may change errno.
      FileIo::Close(fd);
      return static_cast<int>(Fail());
    }
    return FileIo::Close(fd);
  }

 private:
  ssize_t Fail() {
    // Sets errno last, right before the -1 that tells the caller to look at it.
    errno = error_;
    return -1;
  }
  Call call_;
  int error_;
};

class WriteErrors : public SelectionTest {
 protected:
  WriteErrors() {
    WriteToc(TocTitle("T") + TocHeader(1, 'A', "Tools") +
             TocEntry(1, 'F', 'O', "Editor", "02", 10, "ed") +
             TocEntry(1, 'F', 'O', "Editor", "02", 10, "ed.hlp") +
             TocEntry(1, 'F', 'O', "Viewer", "02", 10, "view"));
    // Gives 4, the header and three entries. This runs on the real file system, since a FailingIo
    // is put in place only inside the test.
    count_ = Select(1);
    // The entry belongs to module 1, so removing module 2 keeps it and RemoveModule has a line to
    // write to its temporary file.
    SetPak(TocEntry(1, 'F', 'O', "Editor", "02", 10, "ed"));
  }
  int count_ = 0;
};

TEST_F(WriteErrors, EveryStepNamesTheFileAndEndsTheRun) {
  using Call = FailingIo::Call;
  struct Case {
    const char* step;
    Call call;
    int error;
    std::string file;  // named in the report
    std::string answers;
    std::function<void(Console&)> run;
  };
  // The call that fails must be one the step makes. "none" leaves no lines to write and empties
  // the module file, so that case fails the truncation, while "all" fails a write.
  const Case cases[] = {
      {"SelectModule", Call::kWrite, ENOSPC, files().MOD(), "",
       [&](Console& c) { SelectModule(c, indexes_, toc_path(), files().MOD(), 1); }},
      {"MarkDuplicates", Call::kWrite, ENOSPC, files().TMP(), "",
       [&](Console& c) { MarkDuplicates(c, files(), count_); }},
      {"DisplayPackages", Call::kWrite, EDQUOT, files().TMP2(), "",
       [&](Console& c) { DisplayPackages(c, files(), 0); }},
      {"MarkPackages all", Call::kWrite, ENOSPC, files().MOD(), "all\n",
       [&](Console& c) { MarkPackages(c, files(), 1, count_, 2); }},
      {"MarkPackages none", Call::kTruncate, EIO, files().MOD(), "none\n",
       [&](Console& c) { MarkPackages(c, files(), 1, count_, 2); }},
      {"RemoveModule", Call::kWrite, ENOSPC, files().TMP3(), "",
       [&](Console& c) { RemoveModule(c, files(), 2); }},
      {"AppendFile", Call::kWrite, ENOSPC, files().PAK(), "",
       [&](Console& c) { AppendFile(c, files().MOD(), files().PAK()); }},
      {"AppendFile close", Call::kClose, EIO, files().PAK(), "",
       [&](Console& c) { AppendFile(c, files().MOD(), files().PAK()); }},
      {"CopyFile", Call::kWrite, ENOSPC, files().TMP(), "",
       [&](Console& c) { CopyFile(c, files().MOD(), files().TMP()); }},
      {"PrintHeader", Call::kRead, EIO, toc_path(), "",
       [&](Console& c) { PrintHeader(c, toc_path()); }},
      {"RunVER", Call::kRead, EIO, files().PAK(), "",
       [&](Console& c) { RunVER(c, scratch_.path(), toc_path(), files().PAK()); }},
  };
  for (const Case& c : cases) {
    TestConsole t(c.answers);
    FailingIo io(c.call, c.error);
    // Stays -1 if the step returns without an exit, so the status check below fails in that case
    // too.
    int status = -1;
    {
      // Lives only in this block, and io is declared before it and so outlives it. The exit is
      // caught inside the block, and the checks run after it has ended.
      ScopedFileIo failing(io);
      try {
        c.run(t.console);
      } catch (const ExitRequest& request) {
        status = request.status;
      }
    }
    EXPECT_EQ(status, 1) << c.step;
    // The whole error stream is compared, so a second message or another file's name fails the
    // case. The text comes from strerror, so it follows the system's wording.
    EXPECT_EQ(t.err.str(), c.file + ": " + std::strerror(c.error) + "\n") << c.step;
  }
}

}  // namespace
}  // namespace installer
