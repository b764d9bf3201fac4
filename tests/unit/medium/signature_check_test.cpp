#include "medium/signature_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace installer {
namespace {

using Kind = SignatureVerdict::Kind;
using testing_support::ScratchDir;

constexpr int kExit0 = 0;
constexpr int kExit1 = 1 << 8;
constexpr int kExit2 = 2 << 8;

const std::string kFingerprint = "4B2837469BD21C681ADCD587D80E2B4F5C7C8EBB";
const std::string kGood =
    "[GNUPG:] NEWSIG vendor@example.invalid\n"
    "[GNUPG:] GOODSIG D80E2B4F5C7C8EBB Vendor <vendor@example.invalid>\n"
    "[GNUPG:] VALIDSIG " +
    kFingerprint + " 2026-12-16 1797448083 0 4 0 22 8 00 " + kFingerprint + "\n";
const std::string kUnknown = "[GNUPG:] ERRSIG D80E2B4F5C7C8EBB 22 8 00 1797448083 9 " +
                             kFingerprint + "\n[GNUPG:] NO_PUBKEY D80E2B4F5C7C8EBB\n";

// gpgv's status lines as it writes them for each outcome, and lines that
// must not let a signature pass.
TEST(SignatureCheckTest, ReadsGpgvsVerdict) {
  const struct {
    const char* what;
    std::string status;
    int wait_status;
    std::string errors;
    Kind kind;
    std::string key;
  } cases[] = {
      {"good", kGood, kExit0, "", Kind::kGood, kFingerprint},
      {"bad", "[GNUPG:] BADSIG D80E2B4F5C7C8EBB Vendor <v@x>\n", kExit1, "", Kind::kBad,
       "D80E2B4F5C7C8EBB"},
      {"no public key", kUnknown, kExit2, "", Kind::kUnknownKey, kFingerprint},
      {"no public key, no fingerprint", "[GNUPG:] ERRSIG D80E2B4F5C7C8EBB 22 8 00 1797448083 9\n",
       kExit2, "", Kind::kUnknownKey, "D80E2B4F5C7C8EBB"},
      {"unknown algorithm", "[GNUPG:] ERRSIG D80E2B4F5C7C8EBB 99 8 00 1797448083 4 -\n", kExit2, "",
       Kind::kFailed, "-"},
      {"two signatures, one by an unknown key", kGood + kUnknown, kExit2, "", Kind::kUnknownKey,
       kFingerprint},
      {"good and bad", kGood + "[GNUPG:] BADSIG 0123456789ABCDEF Other\n", kExit1, "", Kind::kBad,
       "0123456789ABCDEF"},
      {"expired key", "[GNUPG:] EXPKEYSIG D80E2B4F5C7C8EBB Vendor\n" + kGood, kExit0, "",
       Kind::kRejected, "D80E2B4F5C7C8EBB"},
      {"revoked key", "[GNUPG:] REVKEYSIG D80E2B4F5C7C8EBB Vendor\n", kExit0, "", Kind::kRejected,
       "D80E2B4F5C7C8EBB"},
      {"expired signature", "[GNUPG:] EXPSIG D80E2B4F5C7C8EBB Vendor\n", kExit0, "",
       Kind::kRejected, "D80E2B4F5C7C8EBB"},
      {"no signature data", "[GNUPG:] NODATA 1\n[GNUPG:] NODATA 2\n", kExit2, "",
       Kind::kNotSignature, ""},
      {"a signed message, not a detached signature", "", kExit2, "gpgv: not a detached signature\n",
       Kind::kNotSignature, ""},
      {"good lines but a failing status", kGood, kExit2, "", Kind::kFailed, ""},
      {"good without valid", "[GNUPG:] GOODSIG D80E2B4F5C7C8EBB Vendor\n", kExit0, "",
       Kind::kFailed, ""},
      {"status text not at a line's start", "x [GNUPG:] GOODSIG A\nx [GNUPG:] VALIDSIG A\n", kExit0,
       "", Kind::kFailed, ""},
      {"nothing at all", "", kExit0, "", Kind::kFailed, ""},
      {"killed", kGood, SIGKILL, "", Kind::kFailed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SignatureVerdict verdict = ReadGpgvStatus(c.status, c.wait_status, c.errors);
    EXPECT_EQ(verdict.kind, c.kind);
    if (c.kind != Kind::kFailed || !c.key.empty()) {
      EXPECT_EQ(verdict.key, c.key);
    }
  }
}

TEST(SignatureCheckTest, SaysWhyASignatureFails) {
  EXPECT_EQ(DescribeVerdict({Kind::kUnknownKey, "ABC", ""}),
            "signed by key ABC, which is none of the trusted keys");
  EXPECT_EQ(DescribeVerdict({Kind::kBad, "ABC", ""}),
            "bad signature by key ABC: the checksum list is not the one signed");
  EXPECT_EQ(DescribeVerdict(ReadGpgvStatus("", kExit2, "gpgv: keyblock resource: Permission\n")),
            "the signature cannot be checked: gpgv gave no verdict (exit status 2):\n"
            "gpgv: keyblock resource: Permission");
  EXPECT_EQ(DescribeVerdict(ReadGpgvStatus("", -1, "")),
            "the signature cannot be checked: gpgv could not be started");
}

TEST(SignatureCheckTest, FindsTheKeyringsOfAPlace) {
  ScratchDir dir;
  dir.Write("one.gpg", "key");
  dir.Write("keys/b.gpg", "key b");
  dir.Write("keys/a.gpg", "key a");
  dir.Write("keys/.hidden.gpg", "hidden");
  dir.Write("keys/notes.txt", "not a keyring");
  dir.Write("keys/a.gpg~", "a backup");
  dir.MakeDir("keys/sub.gpg");
  dir.MakeDir("empty");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

  Keyrings found = KeyringFiles(dir / "one.gpg", false);
  EXPECT_EQ(found.files, std::vector<std::string>{dir / "one.gpg"});
  EXPECT_EQ(found.error, "");

  found = KeyringFiles(dir / "keys", false);
  EXPECT_EQ(found.files, (std::vector<std::string>{dir / "keys/a.gpg", dir / "keys/b.gpg"}));
  found = KeyringFiles(dir / "keys/", false);
  EXPECT_EQ(found.files, (std::vector<std::string>{dir / "keys/a.gpg", dir / "keys/b.gpg"}));

  found = KeyringFiles(dir / "empty", false);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.error, "");

  found = KeyringFiles(dir / "missing", true);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.error, "");
  found = KeyringFiles(dir / "missing", false);
  EXPECT_EQ(found.error, dir / "missing" + ": No such file or directory");
  found = KeyringFiles(dir / "one.gpg/x", true);
  EXPECT_EQ(found.error, dir / "one.gpg/x" + ": Not a directory");

  found = KeyringFiles(dir / "fifo", false);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.error, dir / "fifo" + ": neither a keyring file nor a directory of keyrings");
}

}  // namespace
}  // namespace installer
