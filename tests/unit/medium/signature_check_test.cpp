/*
 * Checks how the outcome of a gpgv run is turned into a verdict, how that verdict is worded, and
 * which keyring files are found at a given place. No gpgv is started: the tests hand in its status
 * lines, its wait status and its error output as values, so each combination can be set up
 * exactly. A good verdict needs the right status lines and a clean exit together, and the tables
 * are mostly about what happens when one of them is lacking. The keyring test works on real files
 * in a scratch directory.
 */
#include "medium/signature_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace installer {
namespace {

using Kind = SignatureVerdict::Kind;
using testing_support::ScratchDir;

// Raw wait statuses as waitpid gives them, not exit codes: the exit code sits in the second byte,
// so exit 2 is 2 << 8 = 512. A small bare number such as SIGKILL means death by that signal.
constexpr int kExit0 = 0;
constexpr int kExit1 = 1 << 8;
constexpr int kExit2 = 2 << 8;

// The strings below are built from one another when the program starts. Within one file that
// happens in order of declaration, so this one has to stay ahead of those that use it.
const std::string kFingerprint = "4B2837469BD21C681ADCD587D80E2B4F5C7C8EBB";
// Another key, and a signing subkey of the first.
const std::string kOther = "0123456789ABCDEF0123456789ABCDEF01234567";
// A key id on a status line is the last 16 digits of a fingerprint, so 213CEA362CB6A771 in the
// cases below means this subkey and D80E2B4F5C7C8EBB the primary key.
const std::string kSubkey = "6964B0D47D811DEE5E352466213CEA362CB6A771";
const std::string kConsidered = "[GNUPG:] KEY_CONSIDERED " + kFingerprint + " 0\n";
// VALIDSIG starts with the fingerprint of the key that made the signature and ends with that of
// its primary key. They are the same here; the subkey case puts kSubkey first.
const std::string kValid =
    "[GNUPG:] VALIDSIG " + kFingerprint + " 2026-12-16 1797448083 0 4 0 22 8 00 " + kFingerprint + "\n";
const std::string kGood = "[GNUPG:] NEWSIG vendor@example.invalid\n" + kConsidered +
                          "[GNUPG:] GOODSIG D80E2B4F5C7C8EBB Vendor <vendor@example.invalid>\n" +
                          kValid;
// An ERRSIG line whose reason is 9 says that the public key is lacking, and its last field gives
// the full fingerprint when the signature holds one.
const std::string kUnknown = "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG 0123456789ABCDEF 22 8 00 1797448083 9 " +
                             kOther + "\n[GNUPG:] NO_PUBKEY 0123456789ABCDEF\n";

// gpgv's status lines as it writes them for each outcome, and lines that
// must not let a signature pass. A key is named by its full fingerprint
// only, never by the key id of a GOODSIG, BADSIG or NO_PUBKEY line.
TEST(SignatureCheckTest, ReadsGpgvsVerdict) {
  // A bad signature has no VALIDSIG line, so its key comes from KEY_CONSIDERED: with a single key
  // considered, even a subkey's BADSIG is put down to it. With two keys considered and neither
  // ending in the id, the key stays empty. Where signatures differ, the worse one decides, so good
  // with unknown is kUnknownKey and good with bad is kBad. Complete good lines with exit status 2
  // or a kill still give kFailed.
  const struct {
    const char* what;
    std::string status;
    int wait_status;
    std::string errors;
    Kind kind;
    std::string key;
  } cases[] = {
      {"good", kGood, kExit0, "", Kind::kGood, kFingerprint},
      {"good, by a subkey: the primary key is named",
       "[GNUPG:] NEWSIG\n" + kConsidered + "[GNUPG:] GOODSIG 213CEA362CB6A771 V\n[GNUPG:] VALIDSIG " +
           kSubkey + " 2026-12-16 1797448083 0 4 0 22 8 00 " + kFingerprint + "\n",
       kExit0, "", Kind::kGood, kFingerprint},
      {"good, without the primary key's fingerprint",
       "[GNUPG:] GOODSIG 213CEA362CB6A771 V\n[GNUPG:] VALIDSIG " + kSubkey + " 2026-12-16\n",
       kExit0, "", Kind::kGood, kSubkey},
      {"bad", "[GNUPG:] NEWSIG\n" + kConsidered + kConsidered + "[GNUPG:] BADSIG D80E2B4F5C7C8EBB V\n",
       kExit1, "", Kind::kBad, kFingerprint},
      {"bad, by a subkey",
       "[GNUPG:] NEWSIG\n" + kConsidered + "[GNUPG:] BADSIG 213CEA362CB6A771 V\n", kExit1, "",
       Kind::kBad, kFingerprint},
      {"bad, no key considered", "[GNUPG:] BADSIG D80E2B4F5C7C8EBB Vendor <v@x>\n", kExit1, "",
       Kind::kBad, ""},
      {"bad, two keys considered and neither has the id",
       kConsidered + "[GNUPG:] KEY_CONSIDERED " + kOther + " 0\n[GNUPG:] BADSIG 213CEA362CB6A771 V\n",
       kExit1, "", Kind::kBad, ""},
      {"no public key", kUnknown, kExit2, "", Kind::kUnknownKey, kOther},
      {"no public key, no fingerprint", "[GNUPG:] ERRSIG D80E2B4F5C7C8EBB 22 8 00 1797448083 9\n",
       kExit2, "", Kind::kUnknownKey, ""},
      {"no public key, fingerprint not given",
       "[GNUPG:] ERRSIG D80E2B4F5C7C8EBB 22 8 00 1797448083 9 -\n", kExit2, "", Kind::kUnknownKey,
       ""},
      {"unknown algorithm", "[GNUPG:] ERRSIG D80E2B4F5C7C8EBB 99 8 00 1797448083 4 -\n", kExit2, "",
       Kind::kFailed, ""},
      {"two signatures, one by an unknown key", kGood + kUnknown, kExit2, "", Kind::kUnknownKey,
       kOther},
      {"good and bad",
       kGood + "[GNUPG:] NEWSIG\n[GNUPG:] KEY_CONSIDERED " + kOther +
           " 0\n[GNUPG:] BADSIG 89ABCDEF01234567 Other\n",
       kExit1, "", Kind::kBad, kOther},
      {"expired key",
       "[GNUPG:] NEWSIG\n" + kConsidered + "[GNUPG:] EXPKEYSIG D80E2B4F5C7C8EBB Vendor\n" + kValid,
       kExit0, "", Kind::kRejected, kFingerprint},
      {"revoked key", "[GNUPG:] NEWSIG\n" + kConsidered + "[GNUPG:] REVKEYSIG D80E2B4F5C7C8EBB V\n",
       kExit0, "", Kind::kRejected, kFingerprint},
      {"expired signature", kConsidered + "[GNUPG:] EXPSIG D80E2B4F5C7C8EBB Vendor\n", kExit0, "",
       Kind::kRejected, kFingerprint},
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
    // Names the case in both expectations below, which otherwise would show only two kinds or two
    // keys.
    SCOPED_TRACE(c.what);
    const SignatureVerdict verdict = ReadGpgvStatus(c.status, c.wait_status, c.errors);
    EXPECT_EQ(verdict.kind, c.kind);
    // The key is compared for failures too, as it must be empty wherever no full fingerprint can
    // be told.
    EXPECT_EQ(verdict.key, c.key);
  }
}

// Covers both wordings for an unknown key, with and without a fingerprint, and passes some
// verdicts through ReadGpgvStatus so that the detail it stores is checked together with the text
// made from it.
TEST(SignatureCheckTest, SaysWhyASignatureFails) {
  EXPECT_EQ(DescribeVerdict({Kind::kUnknownKey, kOther, ""}),
            "signed by key " + kOther + ", which is none of the trusted keys");
  EXPECT_EQ(DescribeVerdict({Kind::kUnknownKey, "", ""}),
            "signed by a key that is none of the trusted keys; the signature does not give the "
            "key's fingerprint");
  EXPECT_EQ(DescribeVerdict({Kind::kBad, kFingerprint, ""}),
            "bad signature by key " + kFingerprint + ": the checksum list is not the one signed");
  // The wait status 2 << 8 has to be shown as exit status 2, and the newline at the end of gpgv's
  // message is dropped.
  EXPECT_EQ(DescribeVerdict(ReadGpgvStatus("", kExit2, "gpgv: keyblock resource: Permission\n")),
            "the signature cannot be checked: gpgv gave no verdict (exit status 2):\n"
            "gpgv: keyblock resource: Permission");
  // A wait status of -1 stands for a gpgv that never ran, so there is no exit status to show.
  EXPECT_EQ(DescribeVerdict(ReadGpgvStatus("", -1, "")),
            "the signature cannot be checked: gpgv could not be started");
}

TEST(SignatureCheckTest, AFingerprintIsFortyOrSixtyFourHexDigits) {
  EXPECT_TRUE(IsFingerprint(kFingerprint));
  EXPECT_TRUE(IsFingerprint(std::string(64, 'a')));
  // Key ids of 16 and 8 digits are too short to name a key for certain. The last two are near
  // misses: 41 digits, and 40 characters of which one is not a hex digit.
  for (const std::string& not_one : {std::string("D80E2B4F5C7C8EBB"), std::string("5C7C8EBB"),
                                    std::string(), std::string("-"), kFingerprint + "0",
                                    std::string(39, 'A') + "G"})
    EXPECT_FALSE(IsFingerprint(not_one)) << not_one;
}

TEST(SignatureCheckTest, FindsTheKeyringsOfAPlace) {
  // Of the entries in keys only a.gpg and b.gpg count. The others each break one rule: a hidden
  // name, another ending, a backup's ending, and a directory with the right ending. b.gpg is
  // written before a.gpg, so that the order of the result has to come from sorting.
  ScratchDir dir;
  dir.Write("one.gpg", "key");
  dir.Write("keys/b.gpg", "key b");
  dir.Write("keys/a.gpg", "key a");
  dir.Write("keys/.hidden.gpg", "hidden");
  dir.Write("keys/notes.txt", "not a keyring");
  dir.Write("keys/a.gpg~", "a backup");
  dir.MakeDir("keys/sub.gpg");
  dir.MakeDir("empty");
  // Stands for a place that is neither a regular file nor a directory. Nothing writes to it, so a
  // plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

  Keyrings found = KeyringFiles(dir / "one.gpg", false);
  EXPECT_EQ(found.files, std::vector<std::string>{dir / "one.gpg"});
  EXPECT_EQ(found.error, "");

  found = KeyringFiles(dir / "keys", false);
  EXPECT_EQ(found.files, (std::vector<std::string>{dir / "keys/a.gpg", dir / "keys/b.gpg"}));
  // A slash at the end of the place must not show up as a double slash in the paths.
  found = KeyringFiles(dir / "keys/", false);
  EXPECT_EQ(found.files, (std::vector<std::string>{dir / "keys/a.gpg", dir / "keys/b.gpg"}));

  // An existing directory without keyrings is no error; the caller sees an empty list and an empty
  // error.
  found = KeyringFiles(dir / "empty", false);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.error, "");

  // The second argument says that the place may be missing: with true the result is just empty,
  // with false the same place is an error.
  found = KeyringFiles(dir / "missing", true);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.error, "");
  found = KeyringFiles(dir / "missing", false);
  EXPECT_EQ(found.error, dir / "missing" + ": No such file or directory");
  // The permission to be missing covers only a path that does not exist. Here a regular file
  // stands where a directory should be, which is reported even with true.
  found = KeyringFiles(dir / "one.gpg/x", true);
  EXPECT_EQ(found.error, dir / "one.gpg/x" + ": Not a directory");

  found = KeyringFiles(dir / "fifo", false);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.error, dir / "fifo" + ": neither a keyring file nor a directory of keyrings");
}

}  // namespace
}  // namespace installer
