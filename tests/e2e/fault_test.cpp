// Runs that must end without losing or misreporting anything: a full
// temporary directory in every mode, the private directory swapped by
// another user, standard output closed, full or a broken pipe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/scratch.h"
#include "support/toc_builder.h"

namespace {

using testing_support::ProgramCall;
using testing_support::ProgramRun;
using testing_support::ScratchDir;
using testing_support::TocEntry;
using testing_support::TocHeader;
using testing_support::TocTitle;

// Runs shell `script` in the scratch directory; it finds the installer as
// $INSTALL and the sample medium as $SAMPLE_MEDIUM.
ProgramRun Shell(const ScratchDir& scratch, const std::string& script) {
  ProgramCall call;
  call.program = "/bin/sh";
  call.arguments = {"-c", script};
  call.directory = scratch.path();
  call.environment = {{"INSTALL", INSTALL_BINARY},
                      {"SAMPLE_MEDIUM", SAMPLE_MEDIUM_DIR},
                      {"TMPDIR", scratch / "tmp"}};
  return testing_support::RunProgram(call);
}

// A medium whose one module selects about 40 KiB of entries, directories
// named "victim/s0NNN_..." in the install directory, and beside them a file
// that no entry names.
void LargeSelection(const ScratchDir& scratch) {
  std::string toc = TocTitle("Large") + TocHeader(1, 'A', "Victims");
  for (int i = 0; i < 300; ++i) {
    const std::string name = "victim/s0" + std::to_string(1000 + i) + "_" + std::string(30, 'x');
    toc += TocEntry(1, 'D', 'O', "Victim " + std::to_string(i), "02", 0, name);
    scratch.MakeDir("inst/" + name);
  }
  scratch.Write("cd/01.toc", toc);
  scratch.Write("inst/victim/precious", "keep me\n");
  scratch.MakeDir("tmp");
}

struct FullCase {
  const char* mode;
  const char* answers;
  const char* never;  // what the run must not print
};

class FullTemporaryDirectory : public ::testing::TestWithParam<FullCase> {};

// The temporary directory is a tiny tmpfs of a private mount namespace.
// Whatever size it has, the run stops at the first working file it cannot
// write, names it with the error, and does nothing with a cut selection.
TEST_P(FullTemporaryDirectory, StopsTheRunBeforeAnyOperation) {
  for (const char* size : {"8k", "16k", "32k", "64k"}) {
    ScratchDir scratch;
    LargeSelection(scratch);
    scratch.Write("answers", GetParam().answers);
    const ProgramRun run = Shell(scratch, std::string("unshare -m --propagation private sh -c '") +
                                              "mount -t tmpfs -o size=" + size +
                                              " none tmp || exit 99; "
                                              "\"$INSTALL\" " +
                                              GetParam().mode +
                                              " < answers; s=$?; "
                                              "ls -A tmp > left; exit $s' 2> errors");
    const std::string errors = scratch.Read("errors");
    if (run.status == 99 || errors.starts_with("unshare:"))
      GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << errors;
    const std::string context = std::string(GetParam().mode) + " with " + size;
    EXPECT_EQ(run.status, 1) << context << "\n" << run.out;
    EXPECT_NE(errors.find(": No space left on device\n"), std::string::npos) << context << "\n"
                                                                             << errors;
    EXPECT_EQ(run.out.find(GetParam().never), std::string::npos) << context << "\n" << run.out;
    EXPECT_NE(run.out.find("\nExiting...\n"), std::string::npos) << context;
    EXPECT_EQ(scratch.Read("left"), "") << context << ": working files left behind";
    EXPECT_TRUE(scratch.Exists("inst/victim/precious")) << context;
    EXPECT_TRUE(scratch.Exists("inst/victim/s01299_" + std::string(30, 'x'))) << context;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, FullTemporaryDirectory,
    ::testing::Values(FullCase{"-load", "cd\ninst\n\n\n\n\n\n\n", "Finished loading"},
                      FullCase{"-verify", "cd\ninst\n\n\n\n\n", "Number of missing"},
                      FullCase{"-remove", "cd\ninst\n\n\n\n\n", "Removing package(s)"}),
    [](const ::testing::TestParamInfo<FullCase>& case_info) {
      return std::string(case_info.param.mode + 1);
    });

// A load of the sample medium with every default, its output going where
// `redirection` sends it.
struct OutputCase {
  const char* name;
  const char* redirection;
  const char* error;
};

class StandardOutputFails : public ::testing::TestWithParam<OutputCase> {};

// The first write that fails ends the run through the orderly exit with
// status 1, the error named on the error stream; nothing is loaded.
TEST_P(StandardOutputFails, EndsTheRunWithStatusOne) {
  ScratchDir scratch;
  scratch.MakeDir("tmp");
  scratch.Write("answers", "cd\ninst\n\n\n\n\n\n\ny\n");
  const ProgramRun run = Shell(scratch, std::string("mkdir cd && cp -R \"$SAMPLE_MEDIUM\"/. cd && "
                                                    "exec \"$INSTALL\" -load < answers ") +
                                            GetParam().redirection);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("standard output: ") + GetParam().error + "\n");
  EXPECT_TRUE(scratch.List("tmp").empty()) << "working files left behind";
  EXPECT_FALSE(scratch.Exists("inst/tools")) << "loaded with no one to tell";
}

// The usage line that cannot be written is no success either.
TEST_P(StandardOutputFails, AnEarlyEndTooEndsWithStatusOne) {
  ScratchDir scratch;
  const ProgramRun run = Shell(scratch, std::string("exec \"$INSTALL\" ") + GetParam().redirection);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("standard output: ") + GetParam().error + "\n");
}

INSTANTIATE_TEST_SUITE_P(Each, StandardOutputFails,
                         ::testing::Values(OutputCase{"Closed", ">&-", "Bad file descriptor"},
                                           OutputCase{"FullDevice", "> /dev/full",
                                                      "No space left on device"}),
                         [](const ::testing::TestParamInfo<OutputCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

// A reader that goes away (install ... | head -n 1) ends the run as a
// broken pipe does, 128 + SIGPIPE, with no working file left.
TEST(BrokenPipe, EndsTheRunLikeOtherSignals) {
  ScratchDir scratch;
  scratch.MakeDir("tmp");
  scratch.Write("answers", "cd\ninst\n\n\n\n\n\n\n");
  const ProgramRun run =
      Shell(scratch,
            "mkdir cd && cp -R \"$SAMPLE_MEDIUM\"/. cd && "
            "{ (sleep 1; cat answers) | \"$INSTALL\" -load; echo $? > status; } | head -n 1");
  EXPECT_EQ(scratch.Read("status"), "141\n");
  EXPECT_TRUE(scratch.List("tmp").empty()) << "working files left behind";
}

// Another user who may write to TMPDIR renames the private directory away
// while the installer waits at the package question, and puts one of the
// same name in its place whose working files are links to a file of the
// super-user. The installer goes on in its own directory: the file is
// neither written nor cut, and the run ends normally.
TEST(PrivateDirectory, SwappedByAnotherUserIsNeverWrittenThrough) {
  ScratchDir scratch;
  const ProgramRun run = Shell(scratch, R"(
chmod 755 .
mkdir tmp inst && chown 65534:65534 tmp
mkdir cd && cp -R "$SAMPLE_MEDIUM"/. cd
printf 'secret\n' > secret && chmod 600 secret
mkfifo answers
"$INSTALL" -verify < answers > out 2> err & pid=$!
exec 3> answers
printf 'cd\ninst\n' >&3
n=0
until grep -q 'Package numbers to verify' out; do
  sleep 0.05; n=$((n + 1)); [ $n -lt 400 ] || exit 98
done
d=$(ls tmp)
setpriv --reuid 65534 --regid 65534 --clear-groups sh -c "
  mv tmp/$d tmp/moved && mkdir tmp/$d &&
  for f in pak mod tmp tmp2 tmp3; do ln -s $PWD/secret tmp/$d/\$f; done" || exit 97
printf '\n\n\n\n\n' >&3
exec 3>&-
wait $pid; echo $? > status
ls -A tmp/moved > moved
)");
  if (run.status == 97) GTEST_SKIP() << "cannot act as another user here: " << run.err;
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(scratch.Read("status"), "0\n") << scratch.Read("out") << scratch.Read("err");
  EXPECT_EQ(scratch.Read("secret"), "secret\n");
  EXPECT_NE(scratch.Read("out").find("Finished verifying package(s)"), std::string::npos)
      << scratch.Read("out");
  EXPECT_EQ(scratch.Read("moved"), "") << "working files left behind";
}

}  // namespace
