// mkmedium as a Unix tool: --help, --version, the installer it copies by
// default, the warning about staged files no line names.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/program_runner.h"
#include "support/scratch.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::ScratchDir;

// Runs the tool inside the scratch directory, so tests can pass relative operands such as
// "staging" and "medium", and its messages don't contain the scratch path.
ProgramRun Mkmedium(const ScratchDir& dir, const std::vector<std::string>& arguments) {
  ProgramCall call;
  call.program = MKMEDIUM_BINARY;
  call.arguments = arguments;
  call.directory = dir.path();
  return RunProgram(call);
}

TEST(MkmediumToolTest, HelpAndVersionGoToStandardOutput) {
  ScratchDir dir;
  const ProgramRun help = Mkmedium(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: mkmedium [OPTION]... MANIFEST STAGING_DIR OUTPUT_DIR\n"))
      << help.out;
  EXPECT_NE(help.out.find("--no-installer"), std::string::npos);
  EXPECT_EQ(help.err, "");
  // The lone extra operand would not make a valid set of three, yet the status is 0: --version
  // wins before operands are judged.
  const ProgramRun version = Mkmedium(dir, {"--version", "ignored"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "mkmedium " INSTALLER_VERSION "\n");
  // Misuse of the command line exits with 2 and repeats the usage text on the error stream, hence
  // the prefix match.
  const ProgramRun wrong = Mkmedium(dir, {"--verbose"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_TRUE(wrong.err.starts_with("mkmedium: unknown option --verbose\nUsage:")) << wrong.err;
}

TEST(MkmediumToolTest, CopiesTheInstallerBuiltBesideItAndWarnsOfUnnamedFiles) {
  ScratchDir dir;
  dir.Write("staging/a", "a");
  dir.Write("staging/b/unnamed", "b");
  dir.Write("m.manifest", "title T\nmodule M [all]\n  optional \"A\" 02: a\n");
  const ProgramRun made = Mkmedium(dir, {"m.manifest", "staging", "medium"});
  ASSERT_EQ(made.status, 0) << made.err;
  // Comparing the whole stream also proves that directory b, equally unnamed, gets no warning of
  // its own.
  EXPECT_EQ(made.err,
            "mkmedium: warning: 'b/unnamed' is in the staging tree, but no manifest line "
            "names it\n");
  // The manifest names volume 02 alone, so a single tar file is expected.
  EXPECT_EQ(dir.List("medium"),
            (std::vector<std::string>{"00.sum", "01.toc", "02.tar", "install"}));
  EXPECT_EQ(dir.Read("medium/install"), ReadFile(INSTALL_BINARY));
  struct stat info {};
  ASSERT_EQ(stat((dir / "medium/install").c_str(), &info), 0);
  // The mask keeps the set-id and sticky bits, so a mode of 04755 would fail here.
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  // Same manifest and tree as above, written to a second directory, so any difference comes from
  // the two options.
  const ProgramRun quiet =
      Mkmedium(dir, {"--no-installer", "--no-warn-unnamed", "m.manifest", "staging", "bare"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(dir.List("bare"), (std::vector<std::string>{"00.sum", "01.toc", "02.tar"}));
}

// Both sample media carry the installer, so each can be started as it is.
TEST(MkmediumToolTest, BothSampleMediaHoldTheInstaller) {
  // The suffix is joined by literal concatenation, which needs SAMPLE_MEDIUM_DIR to be a string
  // literal.
  for (const std::string medium : {SAMPLE_MEDIUM_DIR, SAMPLE_MEDIUM_DIR "-gzip"}) {
    struct stat info {};
    ASSERT_EQ(stat((medium + "/install").c_str(), &info), 0) << medium;
    // Extra bits are tolerated here: 0775 passes, while 0744 fails.
    EXPECT_EQ(info.st_mode & 0755, 0755u) << medium;
  }
}

}  // namespace
