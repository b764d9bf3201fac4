#include "operations/list_signature.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "checksums/sha256.h"
#include "operations/medium_checksums.h"
#include "support/scratch.h"

namespace installer {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

// The long fingerprint ends in the 16 digits of the short key id, as both lines speak of one key.
const std::string kGoodStatus =
    "[GNUPG:] GOODSIG D80E2B4F5C7C8EBB Vendor\n"
    "[GNUPG:] VALIDSIG 4B2837469BD21C681ADCD587D80E2B4F5C7C8EBB 2026-12-16\n";

// Stands in for gpgv: records what it was started with and what the files
// it was handed held then, and answers with `status` on its status stream.
class GpgvStandIn : public CommandRunner {
 public:
  int RunShell(const std::string&) override { return 1; }
  // A wait status carries the exit code in its second byte, hence the shift; WaitProgram does the
  // same.
  int RunProgram(const std::vector<std::string>&) override { return 1 << 8; }
  int RunProgramIn(int, const std::vector<std::string>&) override { return 1 << 8; }
  int StartProgram(const std::vector<std::string>& argv, int, int output, int) override {
    started.push_back(argv);
    // The signature and the list are the last two arguments, in that order. They are read at the
    // start, so the test sees what gpgv would have seen then.
    signature_seen = ReadFile(argv.at(argv.size() - 2));
    list_seen = ReadFile(argv.back());
    if (::write(output, status.data(), status.size()) != static_cast<ssize_t>(status.size()))
      return -1;
    // An invented process number; WaitProgram ignores it.
    return 4242;
  }
  int WaitProgram(int) override { return exit_code << 8; }

  std::string status = kGoodStatus;
  int exit_code = 0;
  std::vector<std::vector<std::string>> started;
  std::string signature_seen, list_seen;
};

class ListSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.MakeDir("tmp");
    std::string error;
    files = WorkingFiles::Create(dir / "tmp", &error);
    ASSERT_TRUE(files) << error;
    for (std::string_view leaf : kSignatureWorkingFiles) ASSERT_FALSE(files->Add(leaf).empty());
    dir.Write("medium/02.tar", "archive");
    dir.Write("medium/00.sum", Line("archive"));
    dir.Write("medium/00.sig", "signature");
  }
  // Leaves the content behind in dir / "content", so a test can compute the expected checksum from
  // that file afterwards. The line names 02.tar whatever the content.
  std::string Line(const std::string& content) {
    dir.Write("content", content);
    return FormatChecksumLine(checking::FileChecksum(dir / "content"), "02.tar");
  }
  std::string Check(int variant = 0) {
    return CheckListSignature(runner, *files, "/usr/bin/gpgv", {dir / "a.gpg", dir / "b.gpg"},
                              dir / "medium", variant);
  }

  // Declared first and so destroyed last, after the working files that live inside it.
  ScratchDir dir;
  std::unique_ptr<WorkingFiles> files;
  GpgvStandIn runner;
};

// gpgv checks private copies with the trusted keyrings alone; the run then
// uses the bytes that were checked, whatever the medium's list says later.
TEST_F(ListSignatureTest, ChecksCopiesWithTheTrustedKeysAloneAndKeepsTheListChecked) {
  const std::string signed_list = dir.Read("medium/00.sum");
  EXPECT_EQ(Check(), "");
  ASSERT_EQ(runner.started.size(), 1u);
  const std::string copies = files->directory();
  EXPECT_EQ(runner.started[0],
            (std::vector<std::string>{"/usr/bin/gpgv", "--homedir", copies, "--status-fd", "1",
                                      "--keyring", dir / "a.gpg", "--keyring", dir / "b.gpg", "--",
                                      copies + "/list.sig", copies + "/list.sum"}));
  EXPECT_EQ(runner.list_seen, signed_list);
  EXPECT_EQ(runner.signature_seen, "signature");

  dir.Write("medium/00.sum", Line("forged archive"));
  // Built after the medium's list was replaced, yet it must give the old checksum, the 64 hex
  // digits that begin the signed line.
  const MediumChecksums checksums(dir / "medium", 0);
  EXPECT_EQ(checksums.For("02.tar", true).checksum, signed_list.substr(0, 64));
  // The list of another convention is read from its file as before.
  dir.Write("medium/00.SUM", Line("another"));
  EXPECT_EQ(MediumChecksums(dir / "medium", 3).For("02.tar", true).checksum,
            checking::FileChecksum(dir / "content"));
}

TEST_F(ListSignatureTest, RefusesWhatGpgvDoesNotAccept) {
  // BADSIG gives only the short key id; the full fingerprint in the expected error comes from the
  // KEY_CONSIDERED line.
  runner.status =
      "[GNUPG:] KEY_CONSIDERED 4B2837469BD21C681ADCD587D80E2B4F5C7C8EBB 0\n"
      "[GNUPG:] BADSIG D80E2B4F5C7C8EBB Vendor\n";
  runner.exit_code = 1;
  EXPECT_EQ(Check(), dir / "medium/00.sig" +
                         ": bad signature by key 4B2837469BD21C681ADCD587D80E2B4F5C7C8EBB: the "
                         "checksum list is not the one signed");
  // Nothing was pinned: the list is read from the medium.
  dir.Write("medium/00.sum", Line("other"));
  dir.Write("content", "other");
  EXPECT_EQ(MediumChecksums(dir / "medium", 0).For("02.tar", true).checksum,
            checking::FileChecksum(dir / "content"));
}

// The steps build on each other, each changing the medium the last one left.
TEST_F(ListSignatureTest, RefusesAMediumWithoutListOrSignatureBeforeRunningGpgv) {
  const std::string medium = dir / "medium";
  ASSERT_EQ(unlink((medium + "/00.sig").c_str()), 0);
  EXPECT_EQ(Check(), medium + "/00.sig: missing: the checksum list " + medium +
                         "/00.sum is not signed, and the trusted keys admit only a signed one");
  dir.MakeDir("medium/00.sig");
  EXPECT_EQ(Check(),
            medium + "/00.sig: cannot read the signature of the checksum list: Is a directory");
  // The signature is still a directory here, but the error is about the list: the list is looked
  // at first.
  ASSERT_EQ(unlink((medium + "/00.sum").c_str()), 0);
  EXPECT_EQ(Check(), medium +
                         "/00.sum: missing: the trusted keys admit only a medium with a signed "
                         "checksum list");
  // A dangling link is not a missing list: the name exists and cannot be opened, so the error
  // differs.
  ASSERT_EQ(symlink("nowhere", (medium + "/00.sum").c_str()), 0);
  EXPECT_EQ(Check(), medium +
                         "/00.sum: cannot read the medium's checksum list: No such file or "
                         "directory");
  // The names of the table of contents' convention, not another's.
  dir.Write("medium/00.SUM;1", "list");
  dir.Write("medium/00.SIG;1", "signature");
  EXPECT_EQ(Check(4), "");
  // This one start belongs to the accepted medium, so none of the four refusals above ran gpgv.
  EXPECT_EQ(runner.started.size(), 1u);
  EXPECT_EQ(runner.list_seen, "list");
}

// A keyring named by the variable replaces the system directory's keys and is not added to them.
TEST(TrustedKeyringsTest, TheVariableTakesThePlaceOfTheSystemDirectory) {
  ScratchDir dir;
  dir.Write("system/vendor.gpg", "key");
  dir.Write("mine.gpg", "key");
  EXPECT_EQ(TrustedKeyrings(std::nullopt, dir / "system").files,
            std::vector<std::string>{dir / "system/vendor.gpg"});
  EXPECT_EQ(TrustedKeyrings(std::string(), dir / "system").files,
            std::vector<std::string>{dir / "system/vendor.gpg"});
  EXPECT_EQ(TrustedKeyrings(dir / "mine.gpg", dir / "system").files,
            std::vector<std::string>{dir / "mine.gpg"});
  // No system directory: no trusted keys, no error.
  const Keyrings none = TrustedKeyrings(std::nullopt, dir / "absent");
  // Differs from the last case: an absent default place is normal, an absent named one is an
  // error.
  EXPECT_TRUE(none.files.empty());
  EXPECT_EQ(none.error, "");
  // A place the variable names must be there.
  EXPECT_EQ(TrustedKeyrings(dir / "absent", dir / "system").error,
            "INSTALL_MEDIUM_KEYRING: " + (dir / "absent") + ": No such file or directory");
}

}  // namespace
}  // namespace installer
