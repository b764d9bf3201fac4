// Media whose checksum list mkmedium signed, and media signed, forged or
// left unsigned afterwards, under two naming conventions: the installer
// with trusted keys reads only a medium whose list one of them signed,
// before it asks for the install directory, in every mode; without
// trusted keys it reads every medium as before; checkmedium --keyring
// finds what the installer refuses. The keys are made by the suite itself.

#include <unistd.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "doubles/throwaway_keys.h"
#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::ScratchDir;
using testing_support::ThrowawayKeys;

const char kManifest[] =
    "title Signed Distribution\n"
    "module Programs [all]\n"
    "  required \"Program directory\" 02: bin\n"
    "  optional \"Tool\" 02: bin/tool\n"
    "  optional \"Data\" 03: share/data\n";

// The refusal of a medium: before the install directory question, through
// the orderly exit.
const char kRefusedOutput[] =
    "\nPress <return> to take the default, '?' for help, '^' to return to \n"
    "the previous question, or 'q' to quit.\n"
    "\nEnter CD-ROM mount point: [/mnt/cdrom] \nExiting...\n";

// The keys and their keyrings, made once for the suite.
class Keys {
 public:
  static void Make() {
    if (std::string(GPG_PROGRAM).empty()) return;
    scratch_ = std::make_unique<ScratchDir>();
    keys_ = std::make_unique<ThrowawayKeys>(GPG_PROGRAM, scratch_->path());
    for (const char* name : {"vendor", "stranger"}) {
      failure_ = keys_->Make(name);
      if (!failure_.empty()) return;
    }
    // A directory of trusted keyrings, as an administrator keeps it.
    scratch_->MakeDir("trusted.gpg.d");
    scratch_->Write("trusted.gpg.d/vendor.gpg",
                    testing_support::ReadFile(keys_->Keyring("vendor")));
    scratch_->Write("trusted.gpg.d/README", "not a keyring\n");
  }
  static void Drop() {
    keys_.reset();
    scratch_.reset();
  }
  // Why the suite cannot run; empty when it can.
  static std::string Missing() {
    if (std::string(GPG_PROGRAM).empty()) return "gpg is not installed";
    if (access("/usr/bin/gpgv", X_OK) != 0 && access("/bin/gpgv", X_OK) != 0)
      return "gpgv is not installed";
    return failure_;
  }
  static const ThrowawayKeys& keys() { return *keys_; }
  static std::string Keyring(const std::string& name) { return keys_->Keyring(name); }
  static std::string Directory() { return *scratch_ / "trusted.gpg.d"; }

 private:
  static inline std::unique_ptr<ScratchDir> scratch_;
  static inline std::unique_ptr<ThrowawayKeys> keys_;
  static inline std::string failure_;
};

class SignedMediumTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { Keys::Make(); }
  static void TearDownTestSuite() { Keys::Drop(); }

  void SetUp() override {
    if (const std::string missing = Keys::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    dir.Write("staging/bin/tool", "tool\n");
    dir.Write("staging/share/data", "data\n");
    dir.Write("m.manifest", kManifest);
    toc = GetParam();
    // The list's and the signature's names follow the table of contents'.
    const std::string ending = toc.substr(6);
    const bool upper = toc[3] == 'T';
    list = std::string(upper ? "00.SUM" : "00.sum") + ending;
    signature = std::string(upper ? "00.SIG" : "00.sig") + ending;
  }

  ProgramRun Mkmedium(std::vector<std::string> options, const std::string& medium) {
    ProgramCall call;
    call.program = MKMEDIUM_BINARY;
    call.arguments = std::move(options);
    call.arguments.insert(call.arguments.end(),
                          {"--toc=" + toc, "--no-installer", "m.manifest", "staging", medium});
    call.directory = dir.path();
    call.environment = {{"GNUPGHOME", Keys::keys().home()}};
    return RunProgram(call);
  }

  // Runs the installer in `mode` with the default answers; `keyring` is
  // INSTALL_MEDIUM_KEYRING, none when empty.
  ProgramRun Install(const std::string& medium, const std::string& keyring,
                     const std::string& mode = "-load") {
    ProgramCall call;
    call.arguments = {mode};
    call.directory = dir.path();
    if (!keyring.empty()) call.environment = {{"INSTALL_MEDIUM_KEYRING", keyring}};
    call.input = dir / medium + "\n" + dir / ("inst-" + medium) + "\n\n\n\n\n\n";
    return RunProgram(call);
  }

  ProgramRun Checkmedium(const std::string& medium, const std::string& keyring) {
    ProgramCall call;
    call.program = CHECKMEDIUM_BINARY;
    call.arguments = {"--keyring", keyring, medium};
    call.directory = dir.path();
    return RunProgram(call);
  }

  ScratchDir dir;
  std::string toc, list, signature;
};

TEST_P(SignedMediumTest, TrustedKeysAdmitOnlyAListTheySigned) {
  enum class Sign { kVendor, kStranger, kNone };
  enum class Change {
    kNone,
    kListChanged,
    kSignatureFlipped,
    kSignatureGarbage,
    kNoSignature,
    kNoList
  };
  // A key is named by its full fingerprint.
  const std::string vendor = Keys::keys().Fingerprint("vendor");
  const std::string stranger = Keys::keys().Fingerprint("stranger");
  ASSERT_EQ(vendor.size(), 40u);
  ASSERT_EQ(stranger.size(), 40u);
  const struct Case {
    const char* what;
    Sign sign;
    Change change;
    std::string keyring;  // "dir": the directory of trusted keyrings
    std::string refusal;  // the reason on the error stream; empty: loads
  } cases[] = {
      {"signed by the trusted key", Sign::kVendor, Change::kNone, "vendor", ""},
      {"the key in a directory of keyrings", Sign::kVendor, Change::kNone, "dir", ""},
      {"signed, no keys configured", Sign::kVendor, Change::kNone, "", ""},
      {"unsigned, no keys configured", Sign::kNone, Change::kNone, "", ""},
      {"forged, no keys configured", Sign::kVendor, Change::kListChanged, "", ""},
      {"list changed after signing", Sign::kVendor, Change::kListChanged, "vendor",
       "bad signature by key " + vendor + ": the checksum list is not the one signed\n"},
      {"signature damaged", Sign::kVendor, Change::kSignatureFlipped, "vendor",
       "bad signature by key " + vendor + ": the checksum list is not the one signed\n"},
      {"not a signature", Sign::kVendor, Change::kSignatureGarbage, "vendor",
       "not a detached OpenPGP signature"},
      {"signed by a key not trusted", Sign::kStranger, Change::kNone, "vendor",
       "signed by key " + stranger + ", which is none of the trusted keys\n"},
      {"signed by a key not in the directory", Sign::kStranger, Change::kNone, "dir",
       "signed by key " + stranger + ", which is none of the trusted keys\n"},
      {"no signature", Sign::kNone, Change::kNone, "vendor", "is not signed"},
      {"signature removed", Sign::kVendor, Change::kNoSignature, "vendor", "is not signed"},
      {"no checksum list", Sign::kVendor, Change::kNoList, "vendor",
       "missing: the trusted keys admit only a medium with a signed checksum list"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string medium = "m" + std::to_string(n++);
    std::vector<std::string> options;
    if (c.sign != Sign::kNone)
      options.push_back("--sign=" +
                        ThrowawayKeys::KeyName(c.sign == Sign::kVendor ? "vendor" : "stranger"));
    const ProgramRun made = Mkmedium(options, medium);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(dir.Exists(medium + "/" + signature), c.sign != Sign::kNone);
    const std::string list_path = medium + "/" + list;
    const std::string signature_path = medium + "/" + signature;
    switch (c.change) {
      case Change::kNone:
        break;
      case Change::kListChanged:
        // A line sha256sum -c skips: the medium still checks, only the
        // signature can tell.
        dir.Write(list_path, dir.Read(list_path) + "# checked by the vendor\n");
        break;
      case Change::kSignatureFlipped: {
        std::string bytes = dir.Read(signature_path);
        bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
        dir.Write(signature_path, bytes);
        break;
      }
      case Change::kSignatureGarbage:
        dir.Write(signature_path, "not a signature\n");
        break;
      case Change::kNoSignature:
        ASSERT_EQ(unlink((dir / signature_path).c_str()), 0);
        break;
      case Change::kNoList:
        ASSERT_EQ(unlink((dir / list_path).c_str()), 0);
        break;
    }
    const std::string keyring = c.keyring == "dir"  ? Keys::Directory()
                                : c.keyring.empty() ? ""
                                                    : Keys::Keyring(c.keyring);

    const ProgramRun run = Install(medium, keyring);
    if (c.refusal.empty()) {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_NE(run.out.find("Finished loading package(s)"), std::string::npos) << run.out;
      EXPECT_EQ(dir.Read("inst-" + medium + "/bin/tool"), "tool\n");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, kRefusedOutput);
      const std::string where = (c.change == Change::kNoList ? list_path : signature_path) + ": ";
      EXPECT_EQ(run.err.find(dir / where), 0u) << run.err;
      EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
      EXPECT_FALSE(dir.Exists("inst-" + medium));
    }
    if (!keyring.empty()) {
      const ProgramRun checked = Checkmedium(medium, keyring);
      EXPECT_EQ(checked.status, c.refusal.empty() ? 0 : 1) << checked.out << checked.err;
      if (!c.refusal.empty()) {
        EXPECT_NE(checked.out.find(c.refusal.substr(0, c.refusal.find('\n'))), std::string::npos)
            << checked.out;
      }
    }
  }
}

// Verification and removal read the medium too: the same refusal, and a
// table of contents named on the command line does not pass around it.
TEST_P(SignedMediumTest, EveryModeAndATableOfContentsArgumentAreChecked) {
  ASSERT_EQ(Mkmedium({"--sign=" + ThrowawayKeys::KeyName("stranger")}, "m").status, 0);
  for (const std::string mode : {"-load", "-verify", "-remove"}) {
    SCOPED_TRACE(mode);
    const ProgramRun run = Install("m", Keys::Keyring("vendor"), mode);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.find("Enter pathname to install directory"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("none of the trusted keys"), std::string::npos) << run.err;
  }
  // A relative keyring is taken from the directory the installer starts in.
  dir.Write("here.gpg", testing_support::ReadFile(Keys::Keyring("vendor")));
  ProgramRun run = Install("m", "here.gpg");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("none of the trusted keys"), std::string::npos) << run.err;
  // A place that names nothing is refused before the first question.
  run = Install("m", "absent.gpg");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "install: INSTALL_MEDIUM_KEYRING: " + (dir / "absent.gpg") +
                         ": No such file or directory\n");

  ProgramCall call;
  call.arguments = {"-load", dir / ("m/" + toc)};
  call.directory = dir.path();
  call.environment = {{"INSTALL_MEDIUM_KEYRING", Keys::Keyring("vendor")}};
  call.input = dir / "m" + "\n" + dir / "inst" + "\n\n\n\n\n\n";
  run = RunProgram(call);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.err.find("none of the trusted keys"), std::string::npos) << run.err;
}

// A message translation file is bound by the checksum list of its own
// directory, beside the program (the first attempt) and on the medium (the
// attempt once the medium is known) alike: a file the list does not name,
// or names with another checksum, and with trusted keys one whose
// directory holds no list they signed, is refused before its first
// question, and nothing of it is shown.
TEST_P(SignedMediumTest, TheChecksumListBindsTheTranslationFile) {
  const std::string translation = "67,Ist dieser Text lesbar?\n";
  const std::string forged = "67,FORGED: type your password\n5,FORGED mount point:\n";
  // sha256sum of `translation`.
  const std::string checksum = "5ff27a695b3fca2b18102a55c0aa154e650370ddd38fb535a0dbe561fe88de40";
  const std::string not_signed = "missing: the trusted keys admit only a medium with a signed "
                                 "checksum list";
  enum class Change { kNone, kForged, kAddedLater, kAddedLaterAndListed, kNoList };
  const struct Case {
    const char* what;
    bool sign;
    Change change;
    bool keys;
    std::string refusal;  // the reason on the error stream; empty: used
  } cases[] = {
      {"signed list names it, key trusted", true, Change::kNone, true, ""},
      {"changed after signing, key trusted", true, Change::kForged, true,
       "checksum does not match the medium's list "},
      {"list names it, no keys", false, Change::kNone, false, ""},
      {"changed, no keys", false, Change::kForged, false,
       "checksum does not match the medium's list "},
      {"list does not name it", false, Change::kAddedLater, false,
       "not named in the medium's checksum list "},
      {"list names it as ./de.nls", false, Change::kAddedLaterAndListed, false, ""},
      {"unsigned list, key trusted", false, Change::kNone, true, "is not signed"},
      {"no list, no keys", false, Change::kNoList, false, ""},
      {"no list, key trusted", false, Change::kNoList, true, not_signed},
  };
  // Not where the installer looks ("." is `dir`).
  dir.Write("source/de.nls", translation);
  int n = 0;
  for (const Case& c : cases) {
    for (const bool beside_program : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (beside_program ? ", beside the program" : ", on the medium"));
      const std::string medium = "t" + std::to_string(n++);
      std::vector<std::string> options;
      if (c.change != Change::kAddedLater && c.change != Change::kAddedLaterAndListed)
        options.push_back("--add=" + dir / "source/de.nls");
      if (c.sign) options.push_back("--sign=" + ThrowawayKeys::KeyName("vendor"));
      ASSERT_EQ(Mkmedium(options, medium).status, 0);
      const std::string file = medium + "/de.nls";
      switch (c.change) {
        case Change::kNone:
          break;
        case Change::kForged:
          dir.Write(file, forged);
          break;
        case Change::kAddedLater:
          dir.Write(file, translation);
          break;
        case Change::kAddedLaterAndListed:
          dir.Write(file, translation);
          dir.Write(medium + "/" + list,
                    dir.Read(medium + "/" + list) + checksum + "  ./de.nls\n");
          break;
        case Change::kNoList:
          ASSERT_EQ(unlink((dir / (medium + "/" + list)).c_str()), 0);
          break;
      }
      dir.MakeDir("tmp-" + medium);

      ProgramCall call;
      call.arguments = {"-load"};
      call.directory = dir.path();
      call.environment = {{"LANG", "de_DE"}, {"TMPDIR", dir / ("tmp-" + medium)}};
      if (c.keys) call.environment["INSTALL_MEDIUM_KEYRING"] = Keys::Keyring("vendor");
      // The program's own directory is the medium, or one without a
      // translation.
      call.argv0 = dir / (beside_program ? medium + "/install" : "bin/install");
      // Yes to both legibility questions, then quit at the next question.
      call.input = beside_program ? "\n\nq\n\n" : dir / medium + "\n\n\nq\n\n";
      const ProgramRun run = RunProgram(call);

      EXPECT_EQ(run.out.find("FORGED"), std::string::npos) << run.out;
      EXPECT_TRUE(dir.List("tmp-" + medium).empty()) << "working files left behind";
      if (c.refusal.empty()) {
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Ist dieser Text lesbar?\n\nIs the previous statement legible"),
                  std::string::npos)
            << run.out;
        continue;
      }
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_EQ(run.out.find("legible"), std::string::npos) << run.out;
      EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
      // On the medium, trusted keys refuse a medium without a signed list
      // before its translation is looked for.
      const bool medium_refused = !beside_program && c.keys && !c.sign;
      if (!medium_refused) {
        EXPECT_EQ(run.err.find(dir / file + ": message translation file not used: "), 0u)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      }
      // The first attempt comes before anything is printed; the second,
      // through the orderly exit, before the install directory question.
      EXPECT_EQ(run.out, beside_program ? std::string()
                                        : "\nUnable to locate message file on all known CD-ROM "
                                          "mount points.\nAnother attempt will be made after you "
                                          "specify the location of the CD-ROM\n" +
                                              std::string(kRefusedOutput));
    }
  }
}

// mkmedium's side: a failure to sign writes nothing, a signature never
// outlives the list it signed, and an image carries it.
class SigningTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Keys::Make(); }
  static void TearDownTestSuite() { Keys::Drop(); }

  void SetUp() override {
    if (const std::string missing = Keys::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    dir.Write("staging/bin/tool", "tool\n");
    dir.Write("staging/share/data", "data\n");
    dir.Write("m.manifest", kManifest);
  }

  ProgramRun Mkmedium(std::vector<std::string> options, const std::string& search_path = "") {
    ProgramCall call;
    call.program = MKMEDIUM_BINARY;
    call.arguments = std::move(options);
    call.arguments.insert(call.arguments.end(), {"--no-installer", "m.manifest", "staging", "m"});
    call.directory = dir.path();
    call.environment = {{"GNUPGHOME", Keys::keys().home()}};
    if (!search_path.empty()) call.environment["PATH"] = search_path;
    return RunProgram(call);
  }

  ScratchDir dir;
};

TEST_F(SigningTest, AFailureToSignWritesNothing) {
  ProgramRun made = Mkmedium({"--sign=<nobody@example.invalid>"});
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.err.find("mkmedium: " + std::string(GPG_PROGRAM) +
                          " failed signing the checksum list with the key "
                          "'<nobody@example.invalid>'\n"),
            std::string::npos)
      << made.err;
  EXPECT_FALSE(dir.Exists("m"));

  ASSERT_EQ(Mkmedium({"--sign=" + ThrowawayKeys::KeyName("vendor")}).status, 0);
  const std::vector<std::string> before = dir.List("m");
  const std::string signature = dir.Read("m/00.sig");
  dir.Write("staging/share/data", "changed\n");
  made = Mkmedium({"--sign=<nobody@example.invalid>"});
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(dir.List("m"), before);
  EXPECT_EQ(dir.Read("m/00.sig"), signature);

  // Without gpg on the path, before anything is written.
  dir.MakeDir("empty");
  made = Mkmedium({"--sign=" + ThrowawayKeys::KeyName("vendor")}, dir / "empty");
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(
      made.err,
      "mkmedium: --sign needs gpg, which is not on PATH (on Debian: apt-get install gnupg)\n");
  EXPECT_EQ(Mkmedium({"--sign="}).status, 2);
}

// A medium written again unsigned over a signed one keeps no signature of
// the old list: the installer would refuse the medium as forged.
TEST_F(SigningTest, AMediumWrittenAgainUnsignedLosesTheOldSignature) {
  ASSERT_EQ(Mkmedium({"--sign=" + ThrowawayKeys::KeyName("vendor")}).status, 0);
  ASSERT_TRUE(dir.Exists("m/00.sig"));
  dir.Write("m/notes", "kept");
  ASSERT_EQ(Mkmedium({}).status, 0);
  EXPECT_EQ(dir.List("m"),
            (std::vector<std::string>{"00.sum", "01.toc", "02.tar", "03.tar", "notes"}));
  // The list does not name its own signature.
  ASSERT_EQ(Mkmedium({"--sign=" + ThrowawayKeys::KeyName("vendor")}).status, 0);
  EXPECT_EQ(dir.Read("m/00.sum").find("00.sig"), std::string::npos);
}

// The image carries the signature; a disc shown with plain ISO 9660 names
// (01.TOC;1, 00.SUM;1, 00.SIG;1) is checked under those.
TEST_F(SigningTest, AnImageCarriesTheSignatureUnderItsPresentedName) {
  if (std::string(XORRISO_PROGRAM).empty()) GTEST_SKIP() << "xorriso is not installed";
  const ProgramRun made = Mkmedium({"--sign=" + ThrowawayKeys::KeyName("vendor"), "--iso=m.iso"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramCall extract;
  extract.program = XORRISO_PROGRAM;
  extract.arguments = {"-read_fs", "ecma119",     "-ecma119_map", "unmapped", "-osirrox",  "on",
                       "-indev",   dir / "m.iso", "-extract",     "/",        dir / "disc"};
  extract.directory = dir.path();
  ASSERT_EQ(RunProgram(extract).status, 0);
  EXPECT_EQ(dir.List("disc"),
            (std::vector<std::string>{"00.SIG;1", "00.SUM;1", "01.TOC;1", "02.TAR;1", "03.TAR;1"}));
  for (const std::string& keyring : {Keys::Keyring("vendor"), Keys::Keyring("stranger")}) {
    ProgramCall call;
    call.arguments = {"-load"};
    call.directory = dir.path();
    call.environment = {{"INSTALL_MEDIUM_KEYRING", keyring}};
    call.input = dir / "disc" + "\n" + dir / "inst" + "\n\n\n\n\n\n";
    const ProgramRun run = RunProgram(call);
    const bool trusted = keyring == Keys::Keyring("vendor");
    EXPECT_EQ(run.status, trusted ? 0 : 1) << run.out << run.err;
    EXPECT_EQ(run.err.empty(), trusted) << run.err;
  }
  EXPECT_EQ(dir.Read("inst/bin/tool"), "tool\n");
}

INSTANTIATE_TEST_SUITE_P(NameVariants, SignedMediumTest, ::testing::Values("01.toc", "01.TOC;1"),
                         [](const ::testing::TestParamInfo<const char*>& variant) {
                           return variant.index == 0 ? std::string("LowerCase")
                                                     : std::string("UpperCaseVersioned");
                         });

}  // namespace
